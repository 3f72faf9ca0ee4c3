// The cross plot's strips: the parents' breeding values beside the cross mean they average, their observed
// means kept apart.
import { describe, expect, it } from 'vitest';
import type { PredictionEntry } from '@/engine/types';
import { SAMPLE_TRAITS } from '@/programme/traits';
import type { LineRecord } from '@/services/reference-types';
import { crossStrips } from './CrossPlot';

function line(id: string, gy: number | null): LineRecord {
  return {
    id,
    name: id,
    hasGenotype: true,
    hasPhenotype: gy !== null,
    hasPedigree: false,
    phenotypeObservations: gy === null ? 0 : 3,
    knownParents: [],
    estimates: gy === null ? [] : [{ trait: 'GY', value: gy, unit: 'kg/ha', observationCount: 3 }],
  };
}

const gy = SAMPLE_TRAITS.filter((trait) => trait.code === 'GY');
const entries = {
  GY: { value: 10002, progeny_sd: 400, usefulness: 10700 } as PredictionEntry,
};

describe('crossStrips', () => {
  it('puts the parents’ breeding values beside the cross mean and keeps the observed means apart', () => {
    const values = new Map([
      ['A', { GY: 10100 }],
      ['B', { GY: 9904 }],
    ]);
    const [strip] = crossStrips(gy, line('A', 13253), line('B', 13015), entries, [], values);
    expect([strip.parentA, strip.parentB]).toEqual([10100, 9904]);
    expect((strip.parentA! + strip.parentB!) / 2).toBe(strip.mean);
    expect([strip.observedA, strip.observedB]).toEqual([13253, 13015]);
  });

  it('leaves out a parent the model has no value for, and uses the observed means without the model’s', () => {
    const [partial] = crossStrips(
      gy,
      line('A', 13253),
      line('B', null),
      entries,
      [],
      new Map([['A', { GY: null }]]),
    );
    expect([partial.parentA, partial.parentB, partial.observedB]).toEqual([null, null, null]);
    const [observed] = crossStrips(gy, line('A', 13253), line('B', 13015), entries);
    expect([observed.parentA, observed.parentB]).toEqual([13253, 13015]);
  });
});
