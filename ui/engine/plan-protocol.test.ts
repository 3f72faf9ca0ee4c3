// The plan request on the wire, and which plan answers the views may show.
import { describe, expect, it } from 'vitest';
import { isPlanResult } from './plan-protocol';
import { encodeRequest } from './protocol';

function cross(a: string, b: string, extra: Record<string, unknown> = {}) {
  return {
    parent_a: a,
    parent_b: b,
    score: 0.8,
    index_progeny_sd: 0.3,
    predictions: { GY: { value: 8500, units: 'kg/ha', progeny_sd: 120, usefulness: 8710 } },
    pair_kinship: 0.05,
    included: false,
    ...extra,
  };
}

function planAnswer(overrides: Record<string, unknown> = {}, planOverrides: Record<string, unknown> = {}) {
  const crosses = [cross('F1', 'M1'), cross('F2', 'M1')];
  return {
    plan: {
      crosses,
      gain: 0.8,
      coancestry: 0.061,
      distinct_parents: 3,
      uses: [
        { line_id: 'M1', uses: 2 },
        { line_id: 'F1', uses: 1 },
        { line_id: 'F2', uses: 1 },
      ],
      bound: 0.81,
      gap: 0.012,
      method: 'integer program (HiGHS)',
      ...planOverrides,
    },
    frontier: [
      { gain: 0.8, coancestry: 0.061, distinct_parents: 3, coancestry_weight: 0, crosses },
      { gain: 0.7, coancestry: 0.04, distinct_parents: 4, coancestry_weight: 1, crosses },
    ],
    eligible_candidate_count: 4,
    ...overrides,
  };
}

describe('the plan request', () => {
  it.each([
    [
      'one pool, defaults left to the engine',
      { pools: { pool: ['A', 'B', 'C'] } },
      { pool: ['A', 'B', 'C'] },
      {},
    ],
    [
      'two pools with every constraint',
      {
        pools: { femalePool: ['F1', 'F2'], malePool: ['M1'] },
        selectedFraction: 0.05,
        minUsesPerParent: 1,
        maxUsesPerParent: 3,
        maxPairKinship: 0.25,
        coancestryMax: 0.1,
        include: [['F1', 'M1']],
        exclude: [['F2', 'M1']],
        excludeHistorical: true,
        frontierPoints: 10,
      },
      { female_pool: ['F1', 'F2'], male_pool: ['M1'] },
      {
        selected_fraction: 0.05,
        min_uses_per_parent: 1,
        max_uses_per_parent: 3,
        max_pair_kinship: 0.25,
        coancestry_max: 0.1,
        include: [['F1', 'M1']],
        exclude: [['F2', 'M1']],
        exclude_historical: true,
        frontier_points: 10,
      },
    ],
  ] as const)('writes %s in snake case and the contract’s order', (_, asked, pools, rest) => {
    const line = encodeRequest('tandura-7', {
      operation: 'plan',
      plan: {
        crosses: 4,
        objectives: { GY: 'maximize' },
        weights: { GY: 1 },
        criterion: 'usefulness',
        ...asked,
      },
    });
    expect(line).toBe(
      JSON.stringify({
        protocol_version: '1.0.0',
        request_id: 'tandura-7',
        operation: 'plan',
        ...pools,
        crosses: 4,
        objectives: { GY: 'maximize' },
        weights: { GY: 1 },
        criterion: 'usefulness',
        ...rest,
      }) + '\n',
    );
  });
});

describe('a plan answer', () => {
  it('is taken with its bound and gap, or without them', () => {
    expect(isPlanResult(planAnswer())).toBe(true);
    expect(isPlanResult(planAnswer({}, { bound: null, gap: undefined }))).toBe(true);
    // Lines less alike than two random ones have a negative kinship; one trait's plan has no index SD.
    expect(
      isPlanResult(
        planAnswer({}, { coancestry: -0.002, crosses: [cross('F1', 'M1', { index_progeny_sd: null })] }),
      ),
    ).toBe(true);
  });

  it.each([
    ['no frontier', planAnswer({ frontier: undefined })],
    ['a coancestry that is no number', planAnswer({}, { coancestry: 'low' })],
    ['a fractional use', planAnswer({}, { uses: [{ line_id: 'M1', uses: 1.5 }] })],
    ['a self-cross', planAnswer({}, { crosses: [cross('F1', 'F1')] })],
    ['a cross without its kinship', planAnswer({}, { crosses: [cross('F1', 'M1', { pair_kinship: null })] })],
    ['a negative index SD', planAnswer({}, { crosses: [cross('F1', 'M1', { index_progeny_sd: -1 })] })],
    ['no method', planAnswer({}, { method: undefined })],
    [
      'a frontier point without its weight',
      planAnswer({ frontier: [{ gain: 1, coancestry: 0, distinct_parents: 2, crosses: [] }] }),
    ],
    ['no eligible count', planAnswer({ eligible_candidate_count: undefined })],
  ])('is refused with %s', (_, answer) => {
    expect(isPlanResult(answer)).toBe(false);
  });
});
