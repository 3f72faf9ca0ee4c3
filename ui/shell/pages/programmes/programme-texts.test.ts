// A programme's validation in a line of the programme list: cross-level figures where the pedigree records
// crosses, the line folds' r where it records none.
import { describe, expect, it } from 'vitest';
import type { Translate } from '@/i18n/translate';
import { importedProgramme } from '@/test-support/services';
import { validationText } from './programme-texts';

const english: Translate = (text, values) =>
  Object.entries(values ?? {}).reduce((out, [name, value]) => out.replace(`{${name}}`, String(value)), text);

describe('validationText', () => {
  it.each([
    [
      'cross-level figures',
      { GY: { cross_validated_spearman: 0.571, line_r: 0.6 } },
      'Validation (cross-validated rank correlation): GY 0.57',
    ],
    [
      'no recorded crosses',
      { GY: { cross_validated_spearman: null, line_r: 0.634 }, PH: { line_r: 0.5 } },
      'Validation (line-level r): GY 0.63, PH 0.5',
    ],
    [
      'both kinds of trait',
      { GY: { cross_validated_spearman: 0.4 }, PH: { line_r: 0.55 } },
      'Validation (cross-validated rank correlation): GY 0.4 · Validation (line-level r): PH 0.55',
    ],
    ['no figures at all', { GY: { records: 12 } }, 'No validation figures'],
  ])('%s', (_case, validation, expected) => {
    expect(validationText(importedProgramme({ validation }), english, 'en-US')).toBe(expected);
  });
});
