// Reading saved analyses: the comparison rows with their "Not saved" rules, and the detail column's lines.
import { describe, expect, it } from 'vitest';
import { catalogue } from '@/i18n/catalogue';
import { translate } from '@/i18n/translate';
import { SAMPLE_TRAITS } from '@/programme/traits';
import type { AnalysisSnapshot, Candidate } from '@/services/candidate-types';
import { comparisonRows, savedEstimates } from './saved-analysis';

const english = (text: string, values?: Record<string, string | number>) =>
  translate(catalogue, 'english', text, values);
const indonesian = (text: string, values?: Record<string, string | number>) =>
  translate(catalogue, 'indonesian', text, values);

function candidate(id: string, analysis?: unknown, fields: Partial<Candidate> = {}): Candidate {
  return {
    id,
    name: id,
    parentA: `${id}_A`,
    parentB: `${id}_B`,
    notes: '',
    source: 'manual',
    reviewStatus: 'draft',
    tags: [],
    createdAt: '2025-01-01T00:00:00.000Z',
    updatedAt: '2025-01-01T00:00:00.000Z',
    ...(analysis === undefined ? {} : { analysis: analysis as AnalysisSnapshot }),
    ...fields,
  };
}

const crossLab = candidate('cross', {
  bundleVersion: 'final-v1',
  predictions: {
    GY: { value: 8512.34565, units: 'kg/ha' },
    DTF: { value: 97, units: 'days' },
    NO: { value: 4.5, units: 'modified SES IRRI rating points' },
    LB: { value: 3.25, units: 'SES IRRI rating points' },
  },
  isHistoricalPair: true,
});

const designer = candidate('designer', {
  bundleVersion: 'final-v1',
  predictions: { LB: { value: 2.5, units: 'SES IRRI rating points' }, GY: { value: 9001, units: 'kg/ha' } },
  objectives: { GY: 'maximize', LB: 'minimize' },
  weights: { GY: 1, LB: 0.5 },
  applicationScore: 0.87654,
  isHistoricalPair: false,
});

const table = (rows: ReturnType<typeof comparisonRows>) =>
  Object.fromEntries(rows.map((row) => [row.label, row.values]));

describe('comparison rows', () => {
  it('lists the rows in their fixed order', () => {
    expect(
      comparisonRows([crossLab], { t: english, locale: 'en-US', traits: SAMPLE_TRAITS }).map(
        (row) => row.label,
      ),
    ).toEqual([
      'Parent A',
      'Parent B',
      'GY estimate',
      'DTF estimate',
      'NO estimate',
      'LB estimate',
      'Trait objectives',
      'Weights',
      'Prioritization Score',
      'Model bundle',
      'Historical status',
    ]);
  });

  it('sets a Cross Lab, a Breed Designer and a manual candidate side by side; null means not saved', () => {
    const manual = candidate('manual');
    expect(
      table(
        comparisonRows([crossLab, designer, manual], { t: english, locale: 'en-US', traits: SAMPLE_TRAITS }),
      ),
    ).toEqual({
      'Parent A': ['cross_A', 'designer_A', 'manual_A'],
      'Parent B': ['cross_B', 'designer_B', 'manual_B'],
      'GY estimate': ['8,512 kg/ha', '9,001 kg/ha', null],
      'DTF estimate': ['97.0 days', null, null],
      'NO estimate': ['4.5 modified SES IRRI rating points', null, null],
      'LB estimate': ['3.3 SES IRRI rating points', '2.5 SES IRRI rating points', null],
      'Trait objectives': [null, 'GY: Maximize, LB: Minimize', null],
      Weights: [null, 'GY: 1, LB: 0.5', null],
      'Prioritization Score': [null, '0.8765', null],
      'Model bundle': ['final-v1', 'final-v1', null],
      'Historical status': ['Recorded', 'Not recorded', null],
    });
  });

  it.each([
    [
      'a value that is not a finite number',
      { predictions: { GY: { value: null, units: 'kg/ha' } } },
      'GY estimate',
    ],
    ['an infinite score', { predictions: {}, applicationScore: Infinity }, 'Prioritization Score'],
    ['empty objectives', { predictions: {}, objectives: {} }, 'Trait objectives'],
    ['empty weights', { predictions: {}, weights: {} }, 'Weights'],
    [
      'a historical flag that is not a boolean',
      { predictions: {}, isHistoricalPair: 'yes' },
      'Historical status',
    ],
  ])('reads %s as not saved', (_, analysis, label) => {
    expect(
      table(
        comparisonRows([candidate('x', analysis)], { t: english, locale: 'en-US', traits: SAMPLE_TRAITS }),
      )[label],
    ).toEqual([null]);
  });

  it('writes each trait with its decimals and the marks of the interface locale, and translates words and units', () => {
    const rows = table(
      comparisonRows([crossLab, designer], { t: indonesian, locale: 'id-ID', traits: SAMPLE_TRAITS }),
    );
    expect(rows['Estimasi GY']).toEqual(['8.512 kg/ha', '9.001 kg/ha']);
    expect(rows['Estimasi DTF']).toEqual(['97,0 hari', null]);
    expect(rows['Tujuan sifat']).toEqual([null, 'GY: Maksimalkan, LB: Minimalkan']);
    expect(rows.Bobot).toEqual([null, 'GY: 1, LB: 0,5']);
  });
});

describe('saved estimates in the detail column', () => {
  it('keeps the snapshot key order and translates the directions', () => {
    expect(savedEstimates(designer, { t: indonesian, locale: 'id-ID', traits: SAMPLE_TRAITS })).toEqual({
      predictions: ['LB: 2,5 poin penilaian SES IRRI', 'GY: 9.001 kg/ha'],
      traitCodes: ['LB', 'GY'],
      objectives: 'GY: Maksimalkan, LB: Minimalkan',
      weights: 'GY: 1, LB: 0,5',
      score: '0,8765',
    });
  });

  it('has nothing for a candidate without a snapshot and no extras for a Cross Lab one', () => {
    expect(
      savedEstimates(candidate('manual'), { t: english, locale: 'en-US', traits: SAMPLE_TRAITS }),
    ).toBeNull();
    expect(savedEstimates(crossLab, { t: english, locale: 'en-US', traits: SAMPLE_TRAITS })).toMatchObject({
      objectives: null,
      weights: null,
      score: null,
    });
  });
});

describe('progeny SD and usefulness beside the saved mean', () => {
  const spread = candidate('spread', {
    bundleVersion: 'final-v2',
    predictions: {
      GY: {
        value: 8512.34565,
        units: 'kg/ha',
        progeny_sd: 250.51,
        usefulness: 9013.4,
        usefulness_direction: 'maximize',
      },
      DTF: {
        value: 97,
        units: 'days',
        progeny_sd: 2.04,
        usefulness: 93.96,
        usefulness_direction: 'minimize',
      },
      // Written by hand or damaged: a figure that is no number shows the dash, never NaN.
      NO: { value: 4.5, units: 'modified SES IRRI rating points', progeny_sd: 'wide', usefulness: 3.81 },
    },
  });

  it.each([
    [
      'English',
      english,
      'en-US',
      [
        '8,512 kg/ha · Progeny SD: 251 · Usefulness: 9,013',
        '97.0 days · Progeny SD: 2.0 · Usefulness: 94.0',
        '4.5 modified SES IRRI rating points · Progeny SD: — · Usefulness: 3.8',
      ],
    ],
    [
      'Bahasa Indonesia',
      indonesian,
      'id-ID',
      [
        '8.512 kg/ha · SD keturunan: 251 · Kegunaan: 9.013',
        '97,0 hari · SD keturunan: 2,0 · Kegunaan: 94,0',
        '4,5 poin penilaian SES IRRI modifikasi · SD keturunan: — · Kegunaan: 3,8',
      ],
    ],
  ] as const)(
    'are shown in each trait’s decimals in the comparison and the detail (%s)',
    (_, t, locale, texts) => {
      const rows = comparisonRows([spread, crossLab], { t: t, locale: locale, traits: SAMPLE_TRAITS });
      expect(rows.slice(2, 5).map((row) => row.values)).toEqual([
        [texts[0], expect.not.stringContaining('·')],
        [texts[1], expect.not.stringContaining('·')],
        [texts[2], expect.not.stringContaining('·')],
      ]);
      expect(savedEstimates(spread, { t: t, locale: locale, traits: SAMPLE_TRAITS })?.predictions).toEqual(
        texts.map((text, at) => `${['GY', 'DTF', 'NO'][at]}: ${text}`),
      );
    },
  );

  it('hold a rating’s usefulness within its scale, as Cross Lab shows it', () => {
    const below = candidate('below', {
      bundleVersion: 'final-v1',
      isHistoricalPair: false,
      predictions: { LB: { value: 0.9, units: 'SES IRRI rating points', progeny_sd: 0.6, usefulness: -0.2 } },
    });
    expect(
      savedEstimates(below, { t: english, locale: 'en-US', traits: SAMPLE_TRAITS })?.predictions,
    ).toEqual(['LB: 0.9 SES IRRI rating points · Progeny SD: 0.6 · Usefulness: 0.0']);
  });

  it('leave a candidate saved without them at its mean alone', () => {
    expect(
      savedEstimates(crossLab, { t: english, locale: 'en-US', traits: SAMPLE_TRAITS })?.predictions,
    ).toEqual([
      'GY: 8,512 kg/ha',
      'DTF: 97.0 days',
      'NO: 4.5 modified SES IRRI rating points',
      'LB: 3.3 SES IRRI rating points',
    ]);
  });
});
