// Canvas placement of pedigree neighbourhoods and the centred line read from the address.
import { describe, expect, it } from 'vitest';
import type { PedigreeColumn, PedigreeNode } from '@/services/reference-types';
import { pedigreeHref } from '../shared/links';
import {
  FAMILY_LIMIT,
  MORE_NODE_ID,
  centredLineId,
  fitNodeIds,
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
  it('stacks two parents and four grandparents from y 150 in steps of 120 in list order', () => {
    const nodes = [
      node('S', 'selected'),
      node('P1', 'parent'),
      node('G1', 'ancestor'),
      node('G2', 'ancestor'),
      node('P2', 'parent'),
      node('G3', 'ancestor'),
      node('G4', 'ancestor'),
    ];
    expect(positions(nodes)).toEqual({
      S: [408, 150],
      P1: [204, 150],
      P2: [204, 270],
      G1: [0, 150],
      G2: [0, 270],
      G3: [0, 390],
      G4: [0, 510],
    });
    expect(generationCounts(nodes)).toEqual({ ancestors: 4, descendants: 0 });
  });

  it('places seven descendants from y 150 to 870 in the descendant column', () => {
    const nodes = [
      node('S', 'selected'),
      ...Array.from({ length: 7 }, (_, i) => node(`D${i}`, 'descendant')),
    ];
    const placed = layoutNodes({ nodes, selectedId: 'S' }).filter((n) => n.id !== 'S');
    expect(placed.map((n) => n.position)).toEqual(
      Array.from({ length: 7 }, (_, i) => ({ x: 612, y: 150 + i * 120 })),
    );
    expect(generationCounts(nodes)).toEqual({ ancestors: 0, descendants: 7 });
  });

  it('marks only the centred line selected and draws every node as a fixed gid box', () => {
    const placed = layoutNodes({ nodes: [node('S', 'selected'), node('P', 'parent')], selectedId: 'S' });
    expect(placed.map((n) => [n.id, n.type, n.selected, n.draggable])).toEqual([
      ['S', 'gid', true, false],
      ['P', 'gid', false, false],
    ]);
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
    expect(more).toMatchObject({ id: MORE_NODE_ID, position: { x: 612, y: 150 + 12 * 120 } });
    expect(more.data).toMatchObject({ kind: 'more', hidden: 8 });
    const shown = visibleEdges(edges, placed);
    expect(shown).toHaveLength(FAMILY_LIMIT + 1);
    expect(shown.filter((e) => e.target === MORE_NODE_ID)).toHaveLength(1);
  });

  it('draws every descendant once expanded', () => {
    const placed = layoutNodes({ nodes: family, selectedId: 'S' }, true);
    expect(placed.some((n) => n.id === MORE_NODE_ID)).toBe(false);
    expect(visibleEdges(edges, placed)).toHaveLength(20);
  });

  it('fits the first view to the first rows of every column, or of one column', () => {
    const placed = layoutNodes({ nodes: family, selectedId: 'S' });
    expect(fitNodeIds(placed)).toEqual(['S', 'D0', 'D1', 'D2', 'D3']);
    expect(fitNodeIds(placed, 'descendant')).toEqual(['D0', 'D1', 'D2', 'D3']);
  });

  it('falls back to the line last shown when the address names none', () => {
    expect(centredLineId(new URLSearchParams(''), 'GID_7')).toBe('GID_7');
    expect(centredLineId(new URLSearchParams('select=GID_2'), 'GID_7')).toBe('GID_2');
  });
});
