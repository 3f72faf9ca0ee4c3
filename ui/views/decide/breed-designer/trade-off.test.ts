// The axes the trade-off plot offers and keeps: traits every ranked pair has, the score, a valid chosen pair.
import { describe, expect, it } from 'vitest';
import { SAMPLE_TRAITS } from '@/programme/traits';
import type { ResultRow } from './breed-designer-logic';
import { axisValue, betterEnd, chosenAxes, tradeOffAxes, type TradeOffAxis } from './trade-off';

function row(predictions: Record<string, number>, score = 0.5): ResultRow {
  return {
    candidateId: 'C-001',
    parentA: 'A',
    parentB: 'B',
    genotype: 'Both',
    historical: 'Not recorded',
    historicalRecorded: false,
    researchStatus: 'Pending',
    analysis: {
      bundleVersion: 'final-v1',
      predictions: Object.fromEntries(
        Object.entries(predictions).map(([code, value]) => [code, { value, units: '' }]),
      ),
      applicationScore: score,
      isHistoricalPair: false,
    },
    usefulnessShare: null,
  };
}

describe('tradeOffAxes', () => {
  it.each<[string, ResultRow[], TradeOffAxis[]]>([
    [
      'traits in the fixed order whatever the answer order',
      [row({ LB: 1, GY: 2, DTF: 3 })],
      ['GY', 'DTF', 'LB', 'score'],
    ],
    ['only traits every pair has', [row({ GY: 1, NO: 2 }), row({ GY: 3 })], ['GY', 'score']],
    ['no trait with a value that is not finite', [row({ GY: 1, NO: Number.NaN })], ['GY', 'score']],
    ['the score alone without rows', [], ['score']],
  ])('offers %s', (_, rows, expected) => {
    expect(tradeOffAxes(rows, SAMPLE_TRAITS)).toEqual(expected);
  });
});

describe('chosenAxes', () => {
  it.each<[string, TradeOffAxis[], [TradeOffAxis, TradeOffAxis] | null, [TradeOffAxis, TradeOffAxis]]>([
    ['the first two offered when nothing was chosen', ['GY', 'NO', 'score'], null, ['GY', 'NO']],
    ['one trait against the score', ['GY', 'score'], null, ['GY', 'score']],
    ['a choice still offered', ['GY', 'NO', 'score'], ['score', 'GY'], ['score', 'GY']],
    [
      'the first two when a chosen trait is no longer ranked',
      ['GY', 'NO', 'score'],
      ['LB', 'GY'],
      ['GY', 'NO'],
    ],
    ['the first two for one figure against itself', ['GY', 'NO', 'score'], ['NO', 'NO'], ['GY', 'NO']],
  ])('takes %s', (_, offered, chosen, expected) => {
    expect(chosenAxes(offered, chosen)).toEqual(expected);
  });
});

describe('axisValue', () => {
  it('reads a trait prediction or the score, and a missing figure as NaN', () => {
    const ranked = row({ GY: 4100 }, 0.75);
    expect([axisValue(ranked, 'GY'), axisValue(ranked, 'score'), axisValue(ranked, 'NO')]).toEqual([
      4100,
      0.75,
      Number.NaN,
    ]);
  });
});

describe('betterEnd', () => {
  const ranked = (objectives: Record<string, 'maximize' | 'minimize'>) => {
    const answer = row({ GY: 1, DTF: 90 });
    answer.analysis.objectives = objectives;
    return [answer];
  };
  it.each<[string, ResultRow[], TradeOffAxis, 'higher' | 'lower' | null]>([
    ['a higher score', [row({ GY: 1 })], 'score', 'higher'],
    ['more yield, as ranked', ranked({ GY: 'maximize' }), 'GY', 'higher'],
    ['less disease, fixed even when the answer does not say', [row({ NO: 1 })], 'NO', 'lower'],
    ['earlier flowering when ranked so', ranked({ DTF: 'minimize' }), 'DTF', 'lower'],
    ['later flowering when ranked so', ranked({ DTF: 'maximize' }), 'DTF', 'higher'],
    ['no end for flowering when nothing says which', [row({ DTF: 90 })], 'DTF', null],
  ])('%s', (_, rows, axis, expected) => {
    expect(betterEnd(rows, axis, SAMPLE_TRAITS)).toBe(expected);
  });
});
