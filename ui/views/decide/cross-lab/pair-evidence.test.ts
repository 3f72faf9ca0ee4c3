// A pair's recorded offspring in the pedigree and how many of them the predicted band holds.
import { describe, expect, it } from 'vitest';
import type { LineRecord } from '@/services/reference-types';
import { SAMPLE_TRAITS } from '@/programme/traits';
import { lineRecord } from '@/test-support/services';
import { bandTallies, bandTally, observedTrait, pairDescendants } from './pair-evidence';

const gy = (value: number | null, observationCount = 2) => [
  { trait: 'GY', value, unit: 'kg/ha', observationCount },
];
const child = (id: string, parents: string[], value: number | null = null): LineRecord =>
  lineRecord(id, { knownParents: parents, estimates: value === null ? [] : gy(value) });

// Lines near the pair that are not its offspring: one parent only, a third parent, the other pair.
const DECOYS = [
  child('HALF', ['P', 'X'], 9500),
  child('THREE', ['P', 'Q', 'X'], 9500),
  child('SELF', ['P', 'P'], 9500),
  child('OTHER', ['Q', 'X'], 9500),
];
const BAND = [9102, 9886] as const;

describe('pairDescendants and bandTally', () => {
  it.each([
    ['no recorded offspring', [], 0, 0],
    ['one, inside the band', [child('C1', ['P', 'Q'], 9500)], 1, 1],
    ['one, on the band’s upper end', [child('C1', ['Q', 'P'], 9886)], 1, 1],
    ['one, just outside', [child('C1', ['P', 'Q'], 9886.5)], 1, 0],
    [
      'three, in either order, two outside',
      [child('C1', ['P', 'Q'], 12223), child('C2', ['Q', 'P'], 9395), child('C3', ['P', 'Q'], 10270)],
      3,
      1,
    ],
    [
      'three, one without a record for the trait',
      [child('C1', ['P', 'Q'], 9200), child('C2', ['P', 'Q']), child('C3', ['Q', 'P'], 8000)],
      2,
      1,
    ],
  ])('%s', (_case, offspring, observed, inside) => {
    const lines = [...DECOYS.slice(0, 2), ...offspring, ...DECOYS.slice(2)];
    const found = pairDescendants(lines, 'P', 'Q');
    expect(found.map((line) => line.id)).toEqual(offspring.map((line) => line.id));
    expect(pairDescendants(lines, 'Q', 'P')).toEqual(found);
    expect(bandTally(found, 'GY', BAND)).toEqual({ code: 'GY', observed, inside });
  });

  it('finds nothing for a line paired with itself', () => {
    expect(pairDescendants(DECOYS, 'P', 'P')).toEqual([]);
  });

  it('tallies only the traits with a band and an observed descendant', () => {
    const offspring = [
      lineRecord('C1', {
        knownParents: ['P', 'Q'],
        estimates: [
          { trait: 'GY', value: 9500, unit: 'kg/ha', observationCount: 1 },
          { trait: 'DTF', value: 120, unit: 'days', observationCount: 1 },
        ],
      }),
    ];
    expect(bandTallies(offspring, { GY: BAND, DTF: [90, 100], NO: [1, 2], LB: null }, SAMPLE_TRAITS)).toEqual(
      [
        { code: 'GY', observed: 1, inside: 1 },
        { code: 'DTF', observed: 1, inside: 0 },
      ],
    );
  });
});

describe('observedTrait', () => {
  it.each([
    ['a mean with its records', gy(9395, 3), { mean: 9395, records: 3 }],
    ['no mean: no records counted', gy(null, 3), { mean: null, records: 0 }],
    ['no entry for the trait', [], { mean: null, records: 0 }],
  ])('%s', (_case, estimates, expected) => {
    expect(observedTrait(lineRecord('L', { estimates }), 'GY')).toEqual(expected);
  });
});
