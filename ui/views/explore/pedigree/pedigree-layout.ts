// Places a pedigree neighbourhood on the canvas: fixed generation columns, nodes stacked in list order.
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

export interface GidNodeData extends Record<string, unknown> {
  label: string;
  kind: PedigreeNode['kind'];
  hasGenotype: boolean;
}

/** Shaped as the graph canvas expects, without importing it (the canvas is loaded on demand). */
export interface CanvasNode {
  id: string;
  type: 'gid';
  position: { x: number; y: number };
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

/** `line` wins over `select`; an absent or empty parameter falls through to the default line. */
export function centredLineId(params: URLSearchParams): string {
  return params.get('line') || params.get('select') || DEFAULT_LINE_ID;
}

export function layoutNodes(neighborhood: Pick<PedigreeNeighborhood, 'nodes' | 'selectedId'>): CanvasNode[] {
  const counters: Record<PedigreeColumn, number> = { ancestor: 0, parent: 0, selected: 0, descendant: 0 };
  return neighborhood.nodes.map((node) => {
    const row = counters[node.column]++;
    return {
      id: node.id,
      type: 'gid',
      position: { x: COLUMN_X[node.column], y: FIRST_Y + row * STEP_Y },
      selected: node.id === neighborhood.selectedId,
      draggable: false,
      connectable: false,
      data: { label: node.label, kind: node.kind, hasGenotype: node.hasGenotype },
    };
  });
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
