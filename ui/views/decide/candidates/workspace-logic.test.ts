// The workspace's list rules: filters, search, stable sorts, the tags cell, selection and comparison.
import { describe, expect, it } from 'vitest';
import type { Candidate } from '@/services/candidate-types';
import {
  comparedCandidates,
  keptSelection,
  nextColumnSort,
  pruneComparison,
  sortByColumn,
  sortCandidates,
  toggleColumn,
  tagsCell,
  toggleComparison,
  visibleCandidates,
  type ListQuery,
} from './workspace-logic';

function candidate(id: string, fields: Partial<Candidate> = {}): Candidate {
  return {
    id,
    name: `Cross ${id}`,
    parentA: 'GID_1',
    parentB: 'GID_2',
    notes: '',
    source: 'manual',
    reviewStatus: 'draft',
    tags: [],
    createdAt: '2025-01-01T00:00:00.000Z',
    updatedAt: '2025-01-01T00:00:00.000Z',
    ...fields,
  };
}

const ALL: ListQuery = { search: '', source: 'all', status: 'all', sort: 'created-newest' };
const ids = (list: readonly Candidate[]) => list.map((c) => c.id);

describe('visible candidates', () => {
  const store = [
    candidate('a', {
      name: 'Blast pair',
      source: 'cross-lab',
      reviewStatus: 'review',
      tags: ['pilot', 'demo'],
    }),
    candidate('b', {
      name: 'yield pair',
      source: 'breed-designer',
      parentA: 'GID_1233',
      parentB: 'IRGA 424',
    }),
    candidate('c', { name: 'Archive me', reviewStatus: 'archived', tags: ['Cold-Tolerance'] }),
  ];

  it.each([
    ['a source filter', { source: 'breed-designer' }, ['b']],
    ['a status filter', { status: 'archived' }, ['c']],
    ['both filters at once', { source: 'cross-lab', status: 'draft' }, []],
    ['a search for a tag, in any case and with blanks around', { search: '  cold-tol ' }, ['c']],
    ['a search for part of a parent id', { search: '1233' }, ['b']],
    ['a search for the second parent', { search: 'irga' }, ['b']],
    ['a search for part of a name', { search: 'PAIR' }, ['a', 'b']],
    ['a blank search', { search: '   ' }, ['a', 'b', 'c']],
  ] as const)('keeps only the matching candidates for %s', (_, query, expected) => {
    expect(ids(visibleCandidates(store, { ...ALL, ...query }))).toEqual(expected);
  });

  it('sorts by each order and keeps the store order among equals', () => {
    const list = [
      candidate('p', {
        name: 'beta',
        createdAt: '2025-03-01T00:00:00.000Z',
        updatedAt: '2025-03-05T00:00:00.000Z',
      }),
      candidate('q', {
        name: 'Alpha',
        createdAt: '2025-01-01T00:00:00.000Z',
        updatedAt: '2025-03-05T00:00:00.000Z',
      }),
      candidate('r', {
        name: 'alpha',
        createdAt: '2025-03-01T00:00:00.000Z',
        updatedAt: '2025-02-01T00:00:00.000Z',
      }),
      candidate('s', {
        name: 'Gamma',
        createdAt: '2025-02-01T00:00:00.000Z',
        updatedAt: '2025-06-01T00:00:00.000Z',
      }),
    ];
    const sorted = (sort: ListQuery['sort']) => ids(visibleCandidates(list, { ...ALL, sort }));
    expect(sorted('created-newest')).toEqual(['p', 'r', 's', 'q']);
    expect(sorted('created-oldest')).toEqual(['q', 's', 'p', 'r']);
    expect(sorted('updated-newest')).toEqual(['s', 'p', 'q', 'r']);
    // Locale-aware: case does not split "alpha" from "Alpha", and "beta" comes before "Gamma".
    expect(sorted('name').slice(2)).toEqual(['p', 's']);
    expect(new Set(sorted('name').slice(0, 2))).toEqual(new Set(['q', 'r']));
  });

  it('does not reorder the loaded list it was given', () => {
    const list = [candidate('old', { createdAt: '2024-01-01T00:00:00.000Z' }), candidate('new')];
    visibleCandidates(list, ALL);
    expect(ids(list)).toEqual(['old', 'new']);
  });
});

describe('tags cell', () => {
  it.each([
    [[], null],
    [['pilot'], { first: 'pilot', more: 0 }],
    [['demo', 'pilot'], { first: 'pilot', more: 1 }],
    [['demo', 'demo'], { first: 'demo', more: 1 }],
    [['cold', 'demo', 'pilot'], { first: 'cold', more: 2 }],
  ])('shows %j as %j', (tags, expected) => {
    expect(tagsCell(tags)).toEqual(expected);
  });
});

describe('selection and comparison', () => {
  const list = [candidate('a'), candidate('b'), candidate('c'), candidate('d')];

  it('keeps a visible selection and otherwise falls back to the first visible candidate', () => {
    expect(keptSelection('b', list)).toBe('b');
    expect(keptSelection('gone', list)).toBe('a');
    expect(keptSelection(null, list)).toBe('a');
    expect(keptSelection('a', [])).toBeNull();
  });

  it('ticks at most three in tick order and unticks any', () => {
    let selection: string[] = [];
    for (const id of ['c', 'a', 'd', 'b']) selection = toggleComparison(selection, id);
    expect(selection).toEqual(['c', 'a', 'd']);
    expect(toggleComparison(selection, 'a')).toEqual(['c', 'd']);
  });

  it('drops only ids that no longer exist and compares the rest in tick order', () => {
    const remaining = [candidate('a'), candidate('c')];
    expect(pruneComparison(['c', 'gone', 'a'], remaining)).toEqual(['c', 'a']);
    expect(ids(comparedCandidates(['c', 'gone', 'a'], remaining))).toEqual(['c', 'a']);
  });
});

describe('the list sorted by a saved figure', () => {
  const scored = (id: string, score: number | undefined, gy?: unknown) =>
    candidate(id, {
      createdAt: `2025-01-0${id.charCodeAt(0) - 96}T00:00:00.000Z`,
      analysis: {
        bundleVersion: 'final-v1',
        predictions: gy === undefined ? {} : ({ GY: { value: gy, units: 'kg/ha' } } as never),
        ...(score !== undefined && { applicationScore: score }),
        isHistoricalPair: false,
      },
    });
  // A manual candidate (no analysis), an older save without a score, a figure stored as text, and a tie.
  const list = [
    scored('a', 0.4, 8100),
    candidate('b', { createdAt: '2025-01-02T00:00:00.000Z' }),
    scored('c', 0.9, '9000'),
    scored('d', undefined, 7000),
    scored('e', 0.4, 9400),
  ];
  const newest = sortCandidates(list, 'created-newest');

  it.each([
    ['score', 'descending', ['c', 'e', 'a', 'd', 'b']],
    ['score', 'ascending', ['e', 'a', 'c', 'd', 'b']],
    ['GY', 'descending', ['e', 'a', 'd', 'c', 'b']],
    ['GY', 'ascending', ['d', 'a', 'e', 'c', 'b']],
  ] as const)(
    'by %s, %s: candidates without the figure last, ties in the toolbar order',
    (column, direction, order) => {
      expect(ids(sortByColumn(newest, { column, direction }))).toEqual(order);
    },
  );

  it('a header click sorts descending first, then flips; another header starts descending again', () => {
    const first = nextColumnSort(null, 'GY');
    expect(first).toEqual({ column: 'GY', direction: 'descending' });
    const second = nextColumnSort(first, 'GY');
    expect(second).toEqual({ column: 'GY', direction: 'ascending' });
    expect(nextColumnSort(second, 'GY')).toEqual(first);
    expect(nextColumnSort(second, 'score')).toEqual({ column: 'score', direction: 'descending' });
  });

  it('chosen columns keep the fixed order whatever order they were ticked in', () => {
    const offered = ['score', 'GY', 'DTF', 'NO', 'LB'];
    expect(toggleColumn(['GY'], 'score', offered)).toEqual(['score', 'GY']);
    expect(toggleColumn(['score', 'GY'], 'LB', offered)).toEqual(['score', 'GY', 'LB']);
    expect(toggleColumn(['score', 'GY', 'LB'], 'GY', offered)).toEqual(['score', 'LB']);
  });
});
