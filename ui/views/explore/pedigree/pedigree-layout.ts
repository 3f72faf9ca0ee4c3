// Places a pedigree neighbourhood on the canvas: fixed generation columns, nodes stacked in list order, a large
// family folded behind one "+N more" node.
import type {
  PedigreeColumn,
  PedigreeEdge,
  PedigreeNeighborhood,
  PedigreeNode,
} from '@/services/reference-types';

export const DEFAULT_LINE_ID = 'GID_1233';

export const COLUMN_X: Record<PedigreeColumn, number> = {
  ancestor: 0,
  parent: 204,
  selected: 408,
  descendant: 612,
};
export const FIRST_Y = 150;
export const STEP_Y = 120;
export const NODE_WIDTH = 128;
/** The drawn box's height (one line of small text, padding and border), so the canvas can fit before measuring. */
export const NODE_HEIGHT = 34;
export const FIT_PADDING = 0.12;
export const RESET_FIT_DURATION_MS = 200;
export const EDGE_STROKE_WIDTH = 1.5;
export const GRID_GAP = 20;
/** Node labels are 12 px; below this zoom they would read smaller than 11 px. */
export const LABEL_PX = 12;
export const READABLE_ZOOM = 11 / LABEL_PX;
/** Descendants shown before the rest of a family is folded into one node. */
export const FAMILY_LIMIT = 12;
/** Rows of each column the first view fits; the rest is reached by panning. */
export const FIT_ROWS = 4;
export const CAPTION_Y = FIRST_Y - 44;

export interface GidNodeData extends Record<string, unknown> {
  label: string;
  kind: PedigreeNode['kind'] | 'more';
  hasGenotype: boolean;
  /** For the folded node: how many descendants it stands for. */
  hidden?: number;
}

export const MORE_NODE_ID = 'more:descendants';

/** Shaped as the graph canvas expects, without importing it (the canvas is loaded on demand). */
export interface CanvasNode {
  id: string;
  type: 'gid';
  position: { x: number; y: number };
  column: PedigreeColumn;
  row: number;
  selected: boolean;
  draggable: false;
  connectable: false;
  data: GidNodeData;
}

export interface CanvasEdge {
  id: string;
  source: string;
  target: string;
  type: 'smoothstep';
  style: { stroke: string; strokeWidth: number };
}

/** `line` wins over `select`; an absent or empty parameter falls through to `fallback` (the last line shown). */
export function centredLineId(params: URLSearchParams, fallback: string = DEFAULT_LINE_ID): string {
  return params.get('line') || params.get('select') || fallback;
}

/**
 * Canvas nodes in list order. Past `FAMILY_LIMIT` descendants, unless `expanded`, the rest become one node
 * labelled with their count.
 */
export function layoutNodes(
  neighborhood: Pick<PedigreeNeighborhood, 'nodes' | 'selectedId'>,
  expanded = false,
): CanvasNode[] {
  const counters: Record<PedigreeColumn, number> = { ancestor: 0, parent: 0, selected: 0, descendant: 0 };
  const placed: CanvasNode[] = [];
  let hidden = 0;
  for (const node of neighborhood.nodes) {
    if (node.column === 'descendant' && !expanded && counters.descendant >= FAMILY_LIMIT) {
      hidden++;
      continue;
    }
    const row = counters[node.column]++;
    placed.push({
      id: node.id,
      type: 'gid',
      position: { x: COLUMN_X[node.column], y: FIRST_Y + row * STEP_Y },
      column: node.column,
      row,
      selected: node.id === neighborhood.selectedId,
      draggable: false,
      connectable: false,
      data: { label: node.label, kind: node.kind, hasGenotype: node.hasGenotype },
    });
  }
  if (hidden > 0) {
    const row = counters.descendant;
    placed.push({
      id: MORE_NODE_ID,
      type: 'gid',
      position: { x: COLUMN_X.descendant, y: FIRST_Y + row * STEP_Y },
      column: 'descendant',
      row,
      selected: false,
      draggable: false,
      connectable: false,
      data: { label: `+${hidden}`, kind: 'more', hasGenotype: false, hidden },
    });
  }
  return placed;
}

/** Edges between placed nodes; an edge to a folded descendant goes to the "+N more" node, once. */
export function visibleEdges(edges: readonly PedigreeEdge[], nodes: readonly CanvasNode[]): PedigreeEdge[] {
  const placed = new Set(nodes.map((node) => node.id));
  const folded = placed.has(MORE_NODE_ID);
  const result: PedigreeEdge[] = [];
  let foldedEdge = false;
  for (const edge of edges) {
    if (placed.has(edge.source) && placed.has(edge.target)) result.push(edge);
    else if (folded && placed.has(edge.source) && !foldedEdge) {
      result.push({ source: edge.source, target: MORE_NODE_ID });
      foldedEdge = true;
    }
  }
  return result;
}

/** The nodes the first view is fitted to: the first rows of every column, so labels stay readable. */
export function fitNodeIds(nodes: readonly CanvasNode[], column?: PedigreeColumn): string[] {
  return nodes
    .filter((node) => (column === undefined || node.column === column) && node.row < FIT_ROWS)
    .map((node) => node.id);
}

export function layoutEdges(edges: readonly PedigreeEdge[]): CanvasEdge[] {
  return edges.map((edge, index) => ({
    id: `e-${index}`,
    source: edge.source,
    target: edge.target,
    type: 'smoothstep',
    style: { stroke: 'var(--tnd-graph-border)', strokeWidth: EDGE_STROKE_WIDTH },
  }));
}

/** Grandparents only: parents are not ancestors for the badge. */
export function generationCounts(nodes: readonly PedigreeNode[]): { ancestors: number; descendants: number } {
  let ancestors = 0;
  let descendants = 0;
  for (const node of nodes) {
    if (node.column === 'ancestor') ancestors++;
    else if (node.column === 'descendant') descendants++;
  }
  return { ancestors, descendants };
}
