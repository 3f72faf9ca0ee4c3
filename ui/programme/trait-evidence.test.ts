// The evidence criterion per trait: the cross-level figures where all three exist, else the line-level ones.
import { describe, expect, it } from 'vitest';
import { traitEvidence, unsupportedTraits } from './trait-evidence';

const crossPasses = { cross_validated_mae: 1.2, baseline_mae: 1.6, forward_r: 0.66 };
const linePasses = {
  line_r: 0.62,
  line_r_low: 0.55,
  line_r_high: 0.68,
  line_mae: 410,
  line_baseline_mae: 530,
};

describe('traitEvidence', () => {
  it.each([
    ['cross-level figures that meet the criterion', crossPasses, true, 'cross'],
    ['a cross-validated MAE at the baseline', { ...crossPasses, cross_validated_mae: 1.6 }, false, 'cross'],
    ['forward-in-time r below 0.5', { ...crossPasses, forward_r: 0.41 }, false, 'cross'],
    [
      'a negative forward r, however good the lines look',
      { ...crossPasses, forward_r: -0.61, ...linePasses },
      false,
      'cross',
    ],
    [
      'the older name of forward r',
      { cross_validated_mae: 1, baseline_mae: 2, forward_in_time_r: 0.7 },
      true,
      'cross',
    ],
    [
      'no crosses: the line-level figures decide',
      { cross_validated_mae: null, forward_r: null, ...linePasses },
      true,
      'line',
    ],
    [
      'cross figures without forward r fall back to the lines',
      { cross_validated_mae: 1, baseline_mae: 2, ...linePasses },
      true,
      'line',
    ],
    ['an interval of r reaching 0', { ...linePasses, line_r_low: -0.02 }, false, 'line'],
    ['a line MAE no better than the mean', { ...linePasses, line_mae: 530 }, false, 'line'],
    ['no figures at all', {}, false, 'none'],
    ['not an object', null, false, 'none'],
    [
      'figures that are not finite numbers',
      { line_r_low: 'high', line_mae: Number.NaN, line_baseline_mae: 2 },
      false,
      'none',
    ],
  ])('%s', (_case, figures, supported, basis) => {
    expect(traitEvidence(figures)).toEqual({ supported, basis });
  });
});

describe('unsupportedTraits', () => {
  it('lists the traits that fail, in the order asked', () => {
    const figures: Record<string, unknown> = {
      GY: { ...crossPasses, forward_r: 0.41 },
      PH: linePasses,
      CHALK: {},
    };
    expect(unsupportedTraits(['CHALK', 'PH', 'GY'], (code) => figures[code])).toEqual(['CHALK', 'GY']);
  });
});
