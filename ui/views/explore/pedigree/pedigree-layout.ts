// Places a pedigree neighbourhood on the canvas: generations from the top down, each wrapped into rows of a fixed
// width, the family grouped by the other parent, and a large family folded behind one "+N more" node.
import type {
  PedigreeColumn,
  PedigreeDescendant,
  PedigreeEdge,
  PedigreeNeighborhood,
  PedigreeNode,
} from '@/services/reference-types';

export const DEFAULT_LINE_ID = 'GID_1233';

/** Generations from the top down; each is laid out in rows under the one before. */
export const GENERATIONS: readonly PedigreeColumn[] = ['ancestor', 'parent', 'selected', 'descendant'];
export const NODE_WIDTH = 128;
/** The drawn box's height (one line of small text, padding and border), so the canvas can fit before measuring. */
export const NODE_HEIGHT = 34;
export const STEP_X = NODE_WIDTH + 16;
export const ROW_STEP = NODE_HEIGHT + 14;
/** Room between generations for the edges and the next generation's caption. */
export const GENERATION_GAP = 56;
export const CAPTION_GAP = 22;
/** Boxes per row on screen: four rows of four (with the older generations) fit a 1280 px window readably. */
export const WRAP_COLUMNS = 4;
/** Boxes per row in an exported picture, which is read on a landscape page rather than in the side-by-side panel. */
export const EXPORT_COLUMNS = 10;
export const FIT_PADDING = 0.08;
export const RESET_FIT_DURATION_MS = 200;
export const EDGE_STROKE_WIDTH = 1.5;
export const GRID_GAP = 20;
/** Node labels are 12 px; below this zoom they would read smaller than 11 px. */
export const LABEL_PX = 12;
export const READABLE_ZOOM = 11 / LABEL_PX;
/** Zooming out past readable labels is allowed for an overview of a whole family; the side list stays readable. */
export const OVERVIEW_ZOOM = 0.2;
/** Descendants shown before the rest of a family is folded into one node. */
export const FAMILY_LIMIT = 12;
/** Rows of descendants the fitted view shows with the older generations; the rest is reached by panning. */
export const FIT_ROWS = 4;

/** The widest a row of `columns` boxes may be. */
export function rowWidth(columns: number): number {
  return columns * STEP_X - (STEP_X - NODE_WIDTH);
}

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

type FamilyMember = Pick<PedigreeDescendant, 'id' | 'mates'>;

const byId = (a: string, b: string) => a.localeCompare(b, 'en', { numeric: true });

/**
 * The family grouped by the other parent: the largest group first, offspring of one mate side by side, and ids in
 * natural order within a group. Offspring with no other recorded parent form a group of their own.
 */
export function familyOrder(family: readonly FamilyMember[]): string[] {
  const groups = new Map<string, string[]>();
  for (const member of family) {
    const mate = member.mates[0] ?? '';
    groups.set(mate, [...(groups.get(mate) ?? []), member.id]);
  }
  return [...groups]
    .sort(([mateA, a], [mateB, b]) => b.length - a.length || byId(mateA, mateB))
    .flatMap(([, ids]) => ids.sort(byId));
}

function placedNode(node: PedigreeNode, selectedId: string): CanvasNode {
  return {
    id: node.id,
    type: 'gid',
    position: { x: 0, y: 0 },
    column: node.column,
    row: 0,
    selected: node.id === selectedId,
    draggable: false,
    connectable: false,
    data: { label: node.label, kind: node.kind, hasGenotype: node.hasGenotype },
  };
}

function moreNode(hidden: number): CanvasNode {
  return {
    id: MORE_NODE_ID,
    type: 'gid',
    position: { x: 0, y: 0 },
    column: 'descendant',
    row: 0,
    selected: false,
    draggable: false,
    connectable: false,
    data: { label: `+${hidden}`, kind: 'more', hasGenotype: false, hidden },
  };
}

/**
 * Canvas nodes, one generation under the other, each wrapped into centred rows of at most `columns` boxes.
 * Descendants come grouped by their other parent; past `FAMILY_LIMIT`, unless `expanded`, the rest become one
 * node labelled with their count; `keep`, if among them, is drawn first instead.
 */
export function layoutNodes(
  neighborhood: Pick<PedigreeNeighborhood, 'nodes' | 'selectedId'> & {
    descendants?: readonly FamilyMember[];
  },
  expanded = false,
  columns = WRAP_COLUMNS,
  keep?: string,
): CanvasNode[] {
  const rank = new Map(familyOrder(neighborhood.descendants ?? []).map((id, index) => [id, index]));
  const generations = new Map<PedigreeColumn, CanvasNode[]>(GENERATIONS.map((column) => [column, []]));
  for (const node of neighborhood.nodes)
    generations.get(node.column)!.push(placedNode(node, neighborhood.selectedId));
  const family = generations.get('descendant')!;
  const unranked = rank.size;
  family.sort((a, b) => (rank.get(a.id) ?? unranked) - (rank.get(b.id) ?? unranked));
  if (!expanded && family.length > FAMILY_LIMIT) {
    // The line the breeder came from stays drawn, so stepping to a parent keeps the way back in view.
    const kept = family.findIndex((node) => node.id === keep);
    if (kept >= FAMILY_LIMIT) family.unshift(...family.splice(kept, 1));
    const hidden = family.length - FAMILY_LIMIT;
    family.splice(FAMILY_LIMIT, hidden, moreNode(hidden));
  }

  const width = rowWidth(columns);
  const placed: CanvasNode[] = [];
  let top = 0;
  for (const column of GENERATIONS) {
    const generation = generations.get(column)!;
    if (generation.length === 0) continue;
    generation.forEach((node, index) => {
      const row = Math.floor(index / columns);
      const inRow = Math.min(columns, generation.length - row * columns);
      const left = (width - rowWidth(inRow)) / 2;
      node.row = row;
      node.position = { x: left + (index % columns) * STEP_X, y: top + row * ROW_STEP };
      placed.push(node);
    });
    const rows = Math.ceil(generation.length / columns);
    top += (rows - 1) * ROW_STEP + NODE_HEIGHT + GENERATION_GAP;
  }
  // The older generations keep the neighbourhood's order (the centred line, then each parent before its own
  // parents), so keyboard and document order walk outwards from the centre; the family follows in its order.
  const listed = new Map(neighborhood.nodes.map((node, index) => [node.id, index]));
  const older = placed.filter((node) => node.column !== 'descendant');
  older.sort((a, b) => listed.get(a.id)! - listed.get(b.id)!);
  return [...older, ...family];
}

export interface GenerationCaption {
  column: PedigreeColumn;
  x: number;
  y: number;
  width: number;
}

/** A caption over each generation drawn, spanning the widest row. */
export function generationCaptions(nodes: readonly CanvasNode[]): GenerationCaption[] {
  if (nodes.length === 0) return [];
  const left = Math.min(...nodes.map((node) => node.position.x));
  const right = Math.max(...nodes.map((node) => node.position.x + NODE_WIDTH));
  return GENERATIONS.flatMap((column) => {
    const ys = nodes.filter((node) => node.column === column).map((node) => node.position.y);
    return ys.length === 0
      ? []
      : [{ column, x: left, y: Math.min(...ys) - CAPTION_GAP, width: right - left }];
  });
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

/**
 * The nodes a fit takes in: the older generations and the first rows of descendants, or one generation's first
 * rows. The centred line is always among them, so walking to a generation never pans it out of view.
 */
export function fitNodeIds(nodes: readonly CanvasNode[], column?: PedigreeColumn): string[] {
  return nodes
    .filter(
      (node) =>
        node.column === 'selected' ||
        ((column === undefined || node.column === column) &&
          (node.column !== 'descendant' || node.row < FIT_ROWS)),
    )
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
