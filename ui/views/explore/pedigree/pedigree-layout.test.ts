// Canvas placement of pedigree neighbourhoods and the centred line read from the address.
import { describe, expect, it } from 'vitest';
import type { PedigreeColumn, PedigreeNode } from '@/services/reference-types';
import { pedigreeHref } from '../shared/links';
import {
  EXPORT_COLUMNS,
  FAMILY_LIMIT,
  FIT_ROWS,
  GENERATION_GAP,
  MORE_NODE_ID,
  NODE_HEIGHT,
  NODE_WIDTH,
  STEP_X,
  WRAP_COLUMNS,
  centredLineId,
  familyOrder,
  fitNodeIds,
  rowWidth,
  generationCounts,
  layoutEdges,
  layoutNodes,
  visibleEdges,
} from './pedigree-layout';

function node(id: string, column: PedigreeColumn): PedigreeNode {
  const depth = { ancestor: -2, parent: -1, selected: 0, descendant: 1 }[column];
  return {
    id,
    label: id,
    column,
    depth,
    kind: column === 'selected' ? 'selected' : 'normal',
    hasGenotype: false,
    hasPhenotype: false,
  };
}

const positions = (nodes: PedigreeNode[], selectedId = 'S') =>
  Object.fromEntries(layoutNodes({ nodes, selectedId }).map((n) => [n.id, [n.position.x, n.position.y]]));

describe('layoutNodes', () => {
  it('puts each generation under the one before, centred on rows of the same width, in list order', () => {
    const nodes = [
      node('S', 'selected'),
      node('P1', 'parent'),
      node('G1', 'ancestor'),
      node('G2', 'ancestor'),
      node('P2', 'parent'),
      node('G3', 'ancestor'),
      node('G4', 'ancestor'),
    ];
    const generation = NODE_HEIGHT + GENERATION_GAP;
    expect(positions(nodes)).toEqual({
      G1: [0, 0],
      G2: [STEP_X, 0],
      G3: [2 * STEP_X, 0],
      G4: [3 * STEP_X, 0],
      P1: [STEP_X, generation],
      P2: [2 * STEP_X, generation],
      S: [1.5 * STEP_X, 2 * generation],
    });
    expect(generationCounts(nodes)).toEqual({ ancestors: 4, descendants: 0 });
  });

  it('marks only the centred line selected and draws every node as a fixed gid box', () => {
    const placed = layoutNodes({ nodes: [node('S', 'selected'), node('P', 'parent')], selectedId: 'S' });
    expect(placed.map((n) => [n.id, n.type, n.selected, n.draggable])).toEqual([
      ['S', 'gid', true, false],
      ['P', 'gid', false, false],
    ]);
  });
});

describe('the largest family, 136 offspring of one line', () => {
  const mates = ['M7', 'M9', 'M12'];
  const nodes = [
    node('G1', 'ancestor'),
    node('G2', 'ancestor'),
    node('G3', 'ancestor'),
    node('G4', 'ancestor'),
    node('P1', 'parent'),
    node('P2', 'parent'),
    node('S', 'selected'),
    ...Array.from({ length: 136 }, (_, i) => node(`D${i}`, 'descendant')),
  ];
  // Mates cycle, so a layout in list order would scatter each mate's offspring; D135 has no other parent.
  const descendants = nodes
    .filter((n) => n.column === 'descendant')
    .map((n, i) => ({ id: n.id, mates: i === 135 ? [] : [mates[i % 3]] }));
  const family = { nodes, selectedId: 'S', descendants };
  const box = (n: { position: { x: number; y: number } }) => ({
    left: n.position.x,
    right: n.position.x + NODE_WIDTH,
    top: n.position.y,
    bottom: n.position.y + NODE_HEIGHT,
  });
  const overlaps = (a: ReturnType<typeof box>, b: ReturnType<typeof box>) =>
    a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

  it.each([
    ['on screen', WRAP_COLUMNS],
    ['on an exported page', EXPORT_COLUMNS],
  ])('wraps into rows no wider than the stated width %s, no two boxes overlapping', (_where, columns) => {
    const placed = layoutNodes(family, true, columns);
    expect(placed.filter((n) => n.column === 'descendant')).toHaveLength(136);
    const left = Math.min(...placed.map((n) => n.position.x));
    const right = Math.max(...placed.map((n) => n.position.x + NODE_WIDTH));
    expect(left).toBe(0);
    expect(right).toBeLessThanOrEqual(rowWidth(columns));
    expect(rowWidth(WRAP_COLUMNS)).toBeLessThanOrEqual(560);
    expect(Math.max(...placed.map((n) => n.row)) + 1).toBe(Math.ceil(136 / columns));
    const boxes = placed.map(box);
    for (const [i, a] of boxes.entries())
      for (const b of boxes.slice(i + 1)) expect(overlaps(a, b), JSON.stringify([a, b])).toBe(false);
  });

  it('keeps ancestors above and clear of the selected line, and every fit takes the selected line in', () => {
    const placed = layoutNodes(family, true);
    const selected = placed.find((n) => n.id === 'S')!;
    for (const ancestor of placed.filter((n) => n.column === 'ancestor')) {
      expect(overlaps(box(ancestor), box(selected))).toBe(false);
      expect(box(ancestor).bottom).toBeLessThan(box(selected).top);
    }
    for (const column of [undefined, 'ancestor', 'parent', 'descendant'] as const)
      expect(fitNodeIds(placed, column)).toContain('S');
    expect(fitNodeIds(placed, 'ancestor')).toEqual(['G1', 'G2', 'G3', 'G4', 'S']);
  });

  it('fits the older generations with the first rows of descendants', () => {
    const placed = layoutNodes(family, true);
    const fitted = fitNodeIds(placed);
    expect(fitted.filter((id) => id.startsWith('D'))).toHaveLength(FIT_ROWS * WRAP_COLUMNS);
    expect(fitted.slice(0, 7)).toEqual(['G1', 'G2', 'G3', 'G4', 'P1', 'P2', 'S']);
  });

  it('groups the offspring by their other parent, the largest group first, the unmated last', () => {
    const order = layoutNodes(family, true)
      .filter((n) => n.column === 'descendant')
      .map((n) => descendants.find((d) => d.id === n.id)!.mates[0] ?? '');
    // 45 or 46 each: M7 and M9 take 45 + 1 as the list order cycles; the runs never interleave.
    const runs = order.filter((mate, i) => i === 0 || order[i - 1] !== mate);
    expect(runs).toEqual(['M7', 'M9', 'M12', '']);
    expect(familyOrder(descendants).slice(0, 3)).toEqual(['D0', 'D3', 'D6']);
  });
});

describe('layoutEdges', () => {
  it('numbers edges by their index and draws them as smooth steps', () => {
    const edges = layoutEdges([
      { source: 'A', target: 'S' },
      { source: 'S', target: 'D' },
    ]);
    expect(edges.map((e) => [e.id, e.source, e.target, e.type, e.style.strokeWidth])).toEqual([
      ['e-0', 'A', 'S', 'smoothstep', 1.5],
      ['e-1', 'S', 'D', 'smoothstep', 1.5],
    ]);
  });
});

describe('centredLineId', () => {
  it.each([
    ['', 'GID_1233'],
    ['?line=GID_9', 'GID_9'],
    ['?select=GID_8', 'GID_8'],
    ['?select=GID_8&line=GID_9', 'GID_9'],
    ['?line=A%2FB%20C', 'A/B C'],
  ])('%s centres on %s', (search, expected) => {
    expect(centredLineId(new URLSearchParams(search))).toBe(expected);
  });

  it('encodes the identifier in a pedigree link', () => {
    expect(pedigreeHref('A/B C&x')).toBe('/pedigree?line=A%2FB%20C%26x');
  });
});

describe('a large family', () => {
  const family = [
    node('S', 'selected'),
    ...Array.from({ length: 20 }, (_, i) => node(`D${i}`, 'descendant')),
  ];
  const edges = family.slice(1).map((d) => ({ source: 'S', target: d.id }));

  it('shows the first twelve descendants and one "+N more" node for the rest, with one edge to it', () => {
    const placed = layoutNodes({ nodes: family, selectedId: 'S' });
    const descendants = placed.filter((n) => n.column === 'descendant');
    expect(descendants).toHaveLength(FAMILY_LIMIT + 1);
    const more = descendants[FAMILY_LIMIT];
    // The thirteenth box opens the fourth row of four, centred alone.
    expect(more).toMatchObject({ id: MORE_NODE_ID, row: 3, position: { x: 1.5 * STEP_X } });
    expect(more.data).toMatchObject({ kind: 'more', hidden: 8 });
    const shown = visibleEdges(edges, placed);
    expect(shown).toHaveLength(FAMILY_LIMIT + 1);
    expect(shown.filter((e) => e.target === MORE_NODE_ID)).toHaveLength(1);
  });

  it('keeps the line the breeder came from drawn when it would be folded away', () => {
    const drawn = (keep?: string) =>
      layoutNodes({ nodes: family, selectedId: 'S' }, false, undefined, keep)
        .filter((n) => n.column === 'descendant')
        .map((n) => n.id);
    expect(drawn('D15').slice(0, 2)).toEqual(['D15', 'D0']);
    expect(drawn('D15')).toHaveLength(FAMILY_LIMIT + 1);
    expect(drawn('D3')).toEqual(drawn());
  });

  it('draws every descendant once expanded', () => {
    const placed = layoutNodes({ nodes: family, selectedId: 'S' }, true);
    expect(placed.some((n) => n.id === MORE_NODE_ID)).toBe(false);
    expect(visibleEdges(edges, placed)).toHaveLength(20);
  });

  it('fits the first view to the first rows of descendants, with the selected line', () => {
    const placed = layoutNodes({ nodes: family, selectedId: 'S' });
    expect(fitNodeIds(placed)).toEqual(['S', ...placed.slice(1).map((n) => n.id)]);
    expect(fitNodeIds(placed, 'descendant')).toHaveLength(FAMILY_LIMIT + 2);
  });

  it('falls back to the line last shown when the address names none', () => {
    expect(centredLineId(new URLSearchParams(''), 'GID_7')).toBe('GID_7');
    expect(centredLineId(new URLSearchParams('select=GID_2'), 'GID_7')).toBe('GID_2');
  });
});
