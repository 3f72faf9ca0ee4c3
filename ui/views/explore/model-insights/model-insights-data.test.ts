// Trait model rows, per-trait summary lines and the de-duplicated limitations of Model Insights.
import { describe, expect, it } from 'vitest';
import type { EngineMetadata, TraitCapabilities } from '@/engine/types';
import { catalogue } from '@/i18n/catalogue';
import { translate, type Translate } from '@/i18n/translate';
import {
  limitations,
  modelDetails,
  modelSummary,
  sourceDatasetText,
  trainingRecords,
  trainingText,
  traitEntries,
  traitLine,
} from './model-insights-data';

const identity = (text: string) => text;
const english: Translate = (text, values) => translate(new Map(), 'english', text, values);
const indonesian = (text: string) =>
  ({ days: 'hari', Maximize: 'Maksimalkan', Minimize: 'Minimalkan' })[text] ?? text;

function trait(overrides: Partial<TraitCapabilities>): TraitCapabilities {
  return {
    prediction_enabled: true,
    ranking_enabled: true,
    units: 'kg/ha',
    ranking_directions: ['maximize'],
    training_pair_count: 812,
    training_parent_count: 64,
    training_parent_ids: [],
    model_configuration: { family: 'ridge' },
    known_limitations: [],
    ...overrides,
  };
}

describe('modelSummary', () => {
  const gblup = { family: 'single-step GBLUP', records: 17564, markers: 20000 };
  it.each([
    [gblup, "Genomic prediction from 17,564 lines' records and 20,000 markers"],
    [
      { ...gblup, heritability: 0.7931 },
      "Genomic prediction from 17,564 lines' records and 20,000 markers; heritability 0.79 (one plot)",
    ],
    // A heritability outside 0–1 is a fault upstream: nothing is shown rather than a wrong figure.
    [{ ...gblup, heritability: 1.4 }, "Genomic prediction from 17,564 lines' records and 20,000 markers"],
    [{ ...gblup, heritability: null }, "Genomic prediction from 17,564 lines' records and 20,000 markers"],
    [
      { ...gblup, fixed_effects: 'contemporary groups (year of the first recorded plot)' },
      "Genomic prediction from 17,564 lines' records and 20,000 markers; years as fixed effects",
    ],
    // Fixed effects it cannot word, and the overall mean alone, are left unsaid.
    [
      { ...gblup, fixed_effects: 'overall mean' },
      "Genomic prediction from 17,564 lines' records and 20,000 markers",
    ],
    [{ family: 'ridge', heritability: 0.5 }, 'heritability 0.50 (one plot)'],
    [{ family: 'ridge' }, '—'],
  ])('words %j as %j', (config, expected) => {
    expect(modelSummary(config as TraitCapabilities['model_configuration'], english, 'en-US')).toBe(expected);
  });

  it('labels every figure for the Details, numbers in the language’s marks', () => {
    const config = { family: 'single-step GBLUP', lambda: 0.5216, markers: 20000, alpha: true };
    expect(modelDetails(config, identity, 'id-ID')).toEqual([
      { label: 'Model family', value: 'single-step GBLUP' },
      { label: 'Variance ratio λ (σe² / σu²)', value: '0,522' },
      { label: 'Markers', value: '20.000' },
      { label: 'alpha', value: 'true' },
    ]);
  });
});

describe('traitLine', () => {
  it.each([
    [trait({}), identity, 'en-US', 'GY: kg/ha | 812 training pairs | 64 eligible parents | Maximize'],
    [
      trait({ units: 'days', ranking_directions: ['minimize', 'maximize'], training_pair_count: 1500 }),
      indonesian,
      'id-ID',
      'GY: hari | 1.500 training pairs | 64 eligible parents | Minimalkan / Maksimalkan',
    ],
    [
      trait({ training_pair_count: null as unknown as number, ranking_directions: ['other'] }),
      identity,
      'en-US',
      'GY: kg/ha | — training pairs | 64 eligible parents | Minimize',
    ],
  ] as const)('reads as one line: %#', (entry, t, locale, expected) => {
    expect(traitLine('GY', entry, t, locale)).toBe(expected);
  });
});

describe('limitations', () => {
  it('lists each shared text once at its first place, and leaves the review status, a developer’s note, out', () => {
    const metadata = {
      review_status: 'pending review',
      traits: {
        GY: trait({ known_limitations: ['one', 'two'] }),
        DTF: trait({ known_limitations: ['two', 'three', 'pending review'] }),
        NO: trait({ known_limitations: ['one'] }),
      },
    } as unknown as EngineMetadata;
    expect(limitations(metadata)).toEqual(['one', 'two', 'three', 'pending review']);
  });

  it.each([
    ['sums the records of the traits that give a count', [17564, 7121], { traits: 2, records: 24685 }],
    [
      'leaves out a trait whose count is missing or not a number',
      [17564, undefined, 'many', null],
      { traits: 1, records: 17564 },
    ],
    ['has nothing to say when no trait gives a count', [undefined], undefined],
  ] as const)('training as the bundle records it: %s', (_case, counts, expected) => {
    const traits = Object.fromEntries(
      counts.map((records, i) => [`T${i}`, trait({ model_configuration: { family: 'gblup', records } })]),
    );
    expect(trainingRecords({ traits } as unknown as EngineMetadata)).toEqual(expected);
  });

  it('keeps the engine order of the traits', () => {
    const metadata = { traits: { LB: trait({}), GY: trait({}), NO: trait({}) } } as unknown as EngineMetadata;
    expect(traitEntries(metadata).map(([code]) => code)).toEqual(['LB', 'GY', 'NO']);
  });
});

describe('trainingText', () => {
  const indonesian: Translate = (text, values) => translate(catalogue, 'indonesian', text, values);
  it.each([
    [english, 1, 'One trait model fitted to 1,170 records'],
    [english, 4, '4 trait models fitted to 1,170 records'],
    [indonesian, 1, 'Satu model sifat dipasang pada 1.170 catatan'],
  ] as const)('words one model and several alike: %#', (t, traits, text) => {
    const locale = t === english ? 'en-US' : 'id-ID';
    expect(trainingText({ traits, records: 1170 }, t, locale)).toBe(text);
  });
});

describe('sourceDatasetText', () => {
  const indonesian: Translate = (text, values) => translate(catalogue, 'indonesian', text, values);
  it.each([
    [english, 'Delta panel (imported)', 'Delta panel (imported)'],
    [indonesian, 'Delta panel (imported)', 'Delta panel (diimpor)'],
    [
      indonesian,
      'Simulated rice breeding programme (not real data)',
      'Program pemuliaan padi simulasi (bukan data nyata)',
    ],
  ] as const)('names the dataset in the interface language: %#', (t, source, text) => {
    expect(sourceDatasetText(source, t)).toBe(text);
  });
});
