// Validation cells per trait and the passed/neutral status, including figures a trainer could not compute.
import { describe, expect, it } from 'vitest';
import type { TraitCapabilities } from '@/engine/types';
import {
  VALIDATION_NEUTRAL,
  VALIDATION_PASSED,
  validationCells,
  validationPoints,
  validationStatus,
} from './validation-figures';

const MEETS = { cross_validated_mae: 1.8, baseline_mae: 2.5, forward_r: 0.64 };

function entry(validation: unknown): Partial<TraitCapabilities> {
  return { validation };
}

describe('validationCells', () => {
  it('rounds each figure to three significant digits in the column order, with a dash where one is missing', () => {
    const stored = {
      cross_validated_mae: 469.1,
      cross_validated_spearman: 0.4587,
      parent_disjoint_mae: 1569.7,
      parent_disjoint_spearman: null,
      baseline_mae: 534.9,
      forward_r: 0.4069,
    };
    expect(validationCells('GY', entry(stored), 'en-US')).toEqual([
      'GY',
      '469',
      '1,570',
      '0.459',
      '—',
      '535',
      '0.407',
    ]);
    expect(validationCells('GY', entry(stored), 'id-ID').slice(1, 4)).toEqual(['469', '1.570', '0,459']);
  });

  it.each([
    ['no validation member', undefined],
    ['a validation member that is not an object', 'passed'],
    ['figures that are not finite numbers', { cross_validated_mae: '1.2', forward_r: Number.NaN }],
  ])('shows only dashes for %s', (_, validation) => {
    expect(validationCells('NO', entry(validation), 'en-US')).toEqual(['NO', ...Array(6).fill('—')]);
  });
});

describe('validationStatus', () => {
  it.each([
    [
      'every trait beats the baseline with forward r ≥ 0.5',
      [MEETS, { ...MEETS, forward_r: 0.5 }],
      VALIDATION_PASSED,
    ],
    ['one trait has forward r below 0.5', [MEETS, { ...MEETS, forward_r: 0.41 }], VALIDATION_NEUTRAL],
    [
      'one trait only equals the baseline',
      [MEETS, { ...MEETS, cross_validated_mae: 2.5 }],
      VALIDATION_NEUTRAL,
    ],
    ['one trait has no forward-in-time figure', [MEETS, { ...MEETS, forward_r: null }], VALIDATION_NEUTRAL],
    ['one trait has no validation figures', [MEETS, undefined], VALIDATION_NEUTRAL],
    ['the bundle lists no trait', [], VALIDATION_NEUTRAL],
  ])('when %s', (_, validations, expected) => {
    const traits = Object.fromEntries(
      validations.map((validation, index) => [`T${index}`, entry(validation) as TraitCapabilities]),
    );
    expect(validationStatus({ traits })).toBe(expected);
  });
});

describe('validationPoints', () => {
  it.each([
    [
      'pairs the two lists in order',
      { predicted: [9288, 9390], observed: [9779, 9150] },
      [
        { predicted: 9288, observed: 9779 },
        { predicted: 9390, observed: 9150 },
      ],
    ],
    [
      'leaves out a pair with a missing figure',
      { predicted: [1, null, 3], observed: [1, 2, 'x'] },
      [{ predicted: 1, observed: 1 }],
    ],
    ['pairs nothing from lists of unequal length', { predicted: [1, 2], observed: [1] }, []],
    ['finds nothing where the lists are absent', undefined, []],
    ['finds nothing where a list is not an array', { predicted: 1, observed: [1] }, []],
  ])('%s', (_, points, expected) => {
    expect(validationPoints(entry({ forward_r: 0.6, cross_validated_points: points }))).toEqual(expected);
  });
});
