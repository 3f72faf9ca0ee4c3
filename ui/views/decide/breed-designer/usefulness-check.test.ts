// The recorded families a trait's check counts, their observed best, and the verdict of the rank correlations.
import { describe, expect, it } from 'vitest';
import type { LineRecord } from '@/services/reference-types';
import {
  familyKey,
  observedBest,
  recordedFamilies,
  spearman,
  usefulnessVerdict,
  type FamilyPrediction,
  type RecordedFamily,
} from './usefulness-check';

function line(id: string, parents: string[], gy: number | null): LineRecord {
  return {
    id,
    name: id,
    hasGenotype: true,
    hasPhenotype: gy !== null,
    hasPedigree: parents.length > 0,
    phenotypeObservations: gy === null ? 0 : 3,
    knownParents: parents,
    estimates: gy === null ? [] : [{ trait: 'GY', value: gy, unit: 'kg/ha', observationCount: 3 }],
  };
}

describe('recordedFamilies', () => {
  it('counts crosses of two trained parents, either order, with enough descendants that have a mean', () => {
    const lines = [
      // A × B: five with a mean (one listed B × A), one without: counted with five.
      ...[1, 2, 3, 4].map((k) => line(`ab${k}`, ['A', 'B'], 100 + k)),
      line('ab5', ['B', 'A'], 105),
      line('ab6', ['A', 'B'], null),
      // A × C: only four with a mean once the one without is left out.
      ...[1, 2, 3, 4].map((k) => line(`ac${k}`, ['A', 'C'], k)),
      line('ac5', ['A', 'C'], null),
      // A × U: U has no model for the trait.
      ...[1, 2, 3, 4, 5].map((k) => line(`au${k}`, ['A', 'U'], k)),
      // Three parents, or one: no offspring of a two-parent cross.
      ...[1, 2, 3, 4, 5].map((k) => line(`abc${k}`, ['A', 'B', 'C'], k)),
      ...[1, 2, 3, 4, 5].map((k) => line(`a${k}`, ['A'], k)),
    ];
    const families = recordedFamilies(lines, 'GY', new Set(['A', 'B', 'C']));
    expect(families).toEqual([{ parents: ['A', 'B'], observed: [101, 102, 103, 104, 105] }]);
  });
});

describe('observedBest', () => {
  it.each<[string, number[], 'maximize' | 'minimize', number]>([
    ['the best one below ten descendants', [3, 9, 1, 5, 7], 'maximize', 9],
    ['the lowest when lower is better', [3, 9, 1, 5, 7], 'minimize', 1],
    ['the mean of the best tenth', [...Array.from({ length: 18 }, () => 0), 4, 6], 'maximize', 5],
  ])('takes %s', (_, observed, better, expected) => {
    expect(observedBest(observed, better)).toBe(expected);
  });
});

describe('spearman', () => {
  it.each<[string, number[], number[], number]>([
    ['1 for the same order on any scale', [1, 2, 3, 4], [10, 40, 90, 160], 1],
    ['-1 for the reverse order', [1, 2, 3, 4], [4, 3, 2, 1], -1],
    ['tied values sharing their rank', [1, 2, 2, 3], [1, 2, 3, 4], 0.9486832980505138],
    ['0 when one side does not vary', [1, 2, 3], [5, 5, 5], 0],
  ])('is %s', (_, xs, ys, expected) => {
    expect(spearman(xs, ys)).toBeCloseTo(expected, 12);
  });
});

describe('usefulnessVerdict', () => {
  // Family i's descendants all have mean i, so its observed best is i.
  const families = (count: number): RecordedFamily[] =>
    Array.from({ length: count }, (_, i) => ({ parents: [`P${i}`, `Q${i}`], observed: [i, i, i, i, i] }));
  const predicted = (list: RecordedFamily[], make: (i: number) => FamilyPrediction) =>
    new Map(list.map((family, i) => [familyKey(family), make(i)]));
  // A mean that orders the families partly (two neighbours swapped at each end).
  const scrambled = [1, 0, 2, 3, 4, 5, 6, 7, 9, 8];

  it('says usefulness is no better when it orders the best progeny worse than the mean, or only as well', () => {
    const ten = families(10);
    const better = usefulnessVerdict(
      ten,
      predicted(ten, (i) => ({ mean: scrambled[i], usefulness: i, towards: 'maximize' })),
      'maximize',
    );
    expect(better).toMatchObject({ families: 10, usefulnessCorrelation: 1, noBetter: false });
    expect(better!.meanCorrelation).toBeCloseTo(0.9758, 4);

    const worse = usefulnessVerdict(
      ten,
      predicted(ten, (i) => ({ mean: i, usefulness: scrambled[i], towards: 'maximize' })),
      'maximize',
    );
    expect(worse).toMatchObject({ meanCorrelation: 1, noBetter: true });

    const same = usefulnessVerdict(
      ten,
      predicted(ten, (i) => ({ mean: i, usefulness: i + 1, towards: 'maximize' })),
      'maximize',
    );
    expect(same).toMatchObject({ meanCorrelation: 1, usefulnessCorrelation: 1, noBetter: true });
  });

  it('mirrors a usefulness the engine looked for the other way', () => {
    // Lower is better; the families with the lowest best have the widest spread, which only the downward
    // usefulness (mean − i·sd) rewards. The engine's upward figure is mean + (10 − i).
    const ten = families(10);
    const verdict = usefulnessVerdict(
      ten,
      predicted(ten, (i) => ({ mean: 50, usefulness: 60 - i, towards: 'maximize' })),
      'minimize',
    );
    expect(verdict).toMatchObject({ meanCorrelation: 0, usefulnessCorrelation: 1, noBetter: false });
  });

  it('gives no verdict below ten families with a prediction', () => {
    const ten = families(10);
    const nine = predicted(ten.slice(1), (i) => ({ mean: i, usefulness: 0, towards: 'maximize' }));
    expect(usefulnessVerdict(ten, nine, 'maximize')).toBeNull();
    expect(
      usefulnessVerdict(
        families(9),
        predicted(families(9), (i) => ({ mean: i, usefulness: 0, towards: 'maximize' })),
        'maximize',
      ),
    ).toBeNull();
  });
});
