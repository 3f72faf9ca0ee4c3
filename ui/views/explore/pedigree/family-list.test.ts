// The side list's order: by a trait, highest first with unrecorded lines last, or by id in natural order.
import { describe, expect, it } from 'vitest';
import type { PedigreeDescendant } from '@/services/reference-types';
import { SORT_BY_ID, familyRows } from './family-list';

const member = (id: string, mates: string[], gy: number | null): PedigreeDescendant => ({
  id,
  mates,
  hasGenotype: false,
  estimates: [
    { trait: 'GY', value: gy, unit: 'kg/ha', observationCount: gy === null ? 0 : 2 },
    { trait: 'DTF', value: 90, unit: 'days', observationCount: 2 },
  ],
});

const family = [
  member('GID_10', ['GID_7728'], 9_400),
  member('GID_9', ['GID_9644'], null),
  member('GID_100', [], 12_223),
  member('GID_2', ['GID_7728', 'GID_1'], 9_400),
];

describe('familyRows', () => {
  it.each([
    ['GY', ['GID_100', 'GID_2', 'GID_10', 'GID_9']],
    // All equal: the id decides, numbers read as numbers.
    ['DTF', ['GID_2', 'GID_9', 'GID_10', 'GID_100']],
    [SORT_BY_ID, ['GID_2', 'GID_9', 'GID_10', 'GID_100']],
  ])('sorted by %s', (sort, order) => {
    expect(familyRows(family, sort === SORT_BY_ID ? 'GY' : sort, sort).map((row) => row.id)).toEqual(order);
  });

  it('carries each offspring’s other parents and the chosen trait’s value, none when unrecorded', () => {
    expect(familyRows(family, 'GY', 'GY')).toEqual([
      { id: 'GID_100', mates: [], value: 12_223 },
      { id: 'GID_2', mates: ['GID_7728', 'GID_1'], value: 9_400 },
      { id: 'GID_10', mates: ['GID_7728'], value: 9_400 },
      { id: 'GID_9', mates: ['GID_9644'], value: null },
    ]);
  });
});
