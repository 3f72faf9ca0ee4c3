// The import's reasons for a trait without a model, in each interface language.
import { describe, expect, it } from 'vitest';
import { catalogue } from '@/i18n/catalogue';
import { translate, type Translate } from '@/i18n/translate';
import type { Language } from '@/preferences/language';
import { notModelledReasonText } from './not-modelled-reason';

const inLanguage =
  (language: Language): Translate =>
  (text, values) =>
    translate(catalogue, language, text, values);

describe('notModelledReasonText', () => {
  it.each([
    [
      'english',
      'only 3 lines with records; at least 8 are needed',
      'only 3 lines with records; at least 8 are needed',
    ],
    [
      'indonesian',
      'only 3 lines with records; at least 8 are needed',
      'hanya 3 galur yang memiliki catatan; diperlukan paling sedikit 8',
    ],
    ['indonesian', 'not fitted: REML did not converge', 'tidak dipasang: REML did not converge'],
    ['indonesian', 'a reason of its own', 'a reason of its own'],
  ] as const)('in %s: "%s"', (language, reason, text) => {
    expect(notModelledReasonText(reason, inLanguage(language))).toBe(text);
  });
});
