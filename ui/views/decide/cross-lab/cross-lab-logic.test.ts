// Slot resolution, the same-line conflict, the genotype gap and the suggestion list.
import { describe, expect, it } from 'vitest';
import type { LineRecord } from '@/services/reference-types';
import {
  availabilityWords,
  genotypeGap,
  indexLines,
  readyFirst,
  resolveLine,
  sameLineConflict,
  suggestLines,
} from './cross-lab-logic';

function line(id: string, flags: Partial<LineRecord> = {}): LineRecord {
  return {
    id,
    name: '',
    hasGenotype: true,
    hasPhenotype: false,
    hasPedigree: false,
    phenotypeObservations: 0,
    knownParents: [],
    estimates: [],
    ...flags,
  };
}

describe('resolveLine', () => {
  const lines = [line('GID_12'), line('gid_12', { name: 'second spelling' }), line('GID_123')];
  const index = indexLines(lines);

  it.each([
    ['GID_12', 'GID_12'],
    ['  gid_12 ', 'GID_12'],
    ['GID_123', 'GID_123'],
    ['GID_1', undefined],
    ['', undefined],
    ['   ', undefined],
  ])('resolves %j to %j, exactly and ignoring case, first match winning', (text, id) => {
    const found = resolveLine(text, index);
    expect(found?.id).toBe(id);
    if (found) expect(found).toBe(lines.find((l) => l.id === id));
  });
});

describe('sameLineConflict', () => {
  it.each([
    ['GID_1', 'gid_1 ', true],
    ['nowhere', 'NOWHERE', true],
    ['', '', false],
    ['  ', '', false],
    ['GID_1', 'GID_2', false],
  ])('compares %j with %j as texts: %s', (a, b, expected) => {
    expect(sameLineConflict(a, b)).toBe(expected);
  });
});

describe('genotypeGap', () => {
  const lines = { typed: line('T'), untyped: line('U', { hasGenotype: false }), unresolved: undefined };
  it.each([
    ['unresolved', 'unresolved', 'none'],
    ['untyped', 'unresolved', 'A'],
    ['unresolved', 'untyped', 'B'],
    ['typed', 'untyped', 'B'],
    ['untyped', 'untyped', 'both'],
    ['typed', 'typed', 'none'],
  ] as const)('reports an %s parent A and an %s parent B as gap %j', (a, b, gap) => {
    expect(genotypeGap(lines[a], lines[b])).toBe(gap);
  });
});

describe('suggestLines', () => {
  const lines = Array.from({ length: 20 }, (_, i) => line(`GID_${i}`));

  it('lists the first eight lines in dataset order for a blank text', () => {
    expect(suggestLines(lines, '  ').map((l) => l.id)).toEqual(lines.slice(0, 8).map((l) => l.id));
  });

  it('matches a trimmed lower-cased substring of the id', () => {
    expect(suggestLines(lines, ' d_1 ').map((l) => l.id)).toEqual([
      'GID_1',
      'GID_10',
      'GID_11',
      'GID_12',
      'GID_13',
      'GID_14',
      'GID_15',
      'GID_16',
    ]);
    expect(suggestLines(lines, 'gid_19').map((l) => l.id)).toEqual(['GID_19']);
    expect(suggestLines(lines, 'x')).toEqual([]);
  });

  it('summarises availability with the true flags or "No data"', () => {
    expect(availabilityWords(line('a', { hasGenotype: true, hasPedigree: true }))).toEqual([
      'Genotype',
      'Pedigree',
    ]);
    expect(availabilityWords(line('a', { hasGenotype: false }))).toEqual(['No data']);
  });
});

describe('readyFirst', () => {
  // As the sample lists them: ungenotyped lines first in id order.
  const lines = [
    line('GID_1', { hasGenotype: false }),
    line('GID_10', { hasGenotype: false }),
    line('GID_100'),
    line('GID_101'),
    line('GID_102'),
  ];
  const ids = (found: LineRecord[]) => found.map((l) => l.id);

  it.each([
    [
      'model-ready, then other genotyped, then ungenotyped lines',
      new Set(['GID_102', 'GID_100', 'GID_1']),
      ['GID_100', 'GID_102', 'GID_101', 'GID_1', 'GID_10'],
    ],
    [
      'genotyped lines first while the engine has not said',
      undefined,
      ['GID_100', 'GID_101', 'GID_102', 'GID_1', 'GID_10'],
    ],
  ])('orders %s, keeping dataset order in each group', (_case, ready, expected) => {
    expect(ids(readyFirst(lines, ready))).toEqual(expected);
    expect(ids(suggestLines(readyFirst(lines, ready), 'gid_1')).slice(0, 2)).toEqual(expected.slice(0, 2));
  });
});
