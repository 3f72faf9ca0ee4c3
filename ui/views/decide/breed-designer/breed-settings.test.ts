// Breed Designer's stored settings: the round trip, one programme's settings kept apart from another's, and
// stored values that are damaged, out of range or of the wrong shape.
import { describe, expect, it } from 'vitest';
import { SAMPLE_TRAITS } from '@/programme/traits';
import {
  breedSettingsKey,
  defaultBreedSettings,
  parseBreedSettings,
  readBreedSettings,
  writeBreedSettings,
  type BreedSettings,
} from './breed-settings';

const CHANGED: BreedSettings = {
  filters: { search: 'ir6', genotype: 'any', phenotype: 'yes', pedigree: 'yes', modelReady: 'yes' },
  weights: { GY: 0, DTF: 2.5, NO: 1000, LB: 0.1 },
  priorities: { DTF: 'minimize' },
  maxCandidates: 120,
  criterion: 'usefulness',
  parentCap: 3,
};

const DEFAULT_BREED_SETTINGS = defaultBreedSettings(SAMPLE_TRAITS);
const readBack = (programme: string) => readBreedSettings(programme, SAMPLE_TRAITS);

describe('stored Breed Designer settings', () => {
  it('keep a year bound of the pool', () => {
    const recent = { ...CHANGED, filters: { ...CHANGED.filters, fromYear: 2021 } };
    writeBreedSettings('delta', recent);
    expect(readBack('delta').filters.fromYear).toBe(2021);
  });

  it('read back as written, per programme, and default for a programme with none', () => {
    writeBreedSettings('delta', CHANGED);
    expect(readBack('delta')).toEqual(CHANGED);
    expect(readBack('sample')).toEqual(DEFAULT_BREED_SETTINGS);
    writeBreedSettings('sample', DEFAULT_BREED_SETTINGS);
    expect(readBack('delta')).toEqual(CHANGED);
  });

  it.each<[string, unknown, Partial<BreedSettings>]>([
    ['not an object', 'weights', {}],
    ['an array', [1, 2], {}],
    [
      'a negative weight',
      { ...CHANGED, weights: { ...CHANGED.weights, GY: -1 } },
      { weights: { ...CHANGED.weights, GY: 1 } },
    ],
    [
      'a weight over the bound',
      { ...CHANGED, weights: { ...CHANGED.weights, NO: 1001 } },
      { weights: { ...CHANGED.weights, NO: 0 } },
    ],
    [
      'a weight as text',
      { ...CHANGED, weights: { ...CHANGED.weights, DTF: '2' } },
      { weights: { ...CHANGED.weights, DTF: 0 } },
    ],
    ['an unknown criterion', { ...CHANGED, criterion: 'median' }, { criterion: 'mean' }],
    ['a fractional cap', { ...CHANGED, parentCap: 2.5 }, { parentCap: 0 }],
    ['a cap over the engine’s bound', { ...CHANGED, parentCap: 1_000_001 }, { parentCap: 0 }],
    ['a count of zero', { ...CHANGED, maxCandidates: 0 }, { maxCandidates: 50 }],
    ['an unknown priority', { ...CHANGED, priorities: { DTF: 'earlier' } }, { priorities: { DTF: '' } }],
    [
      'a year bound that is not a whole year',
      { ...CHANGED, filters: { ...CHANGED.filters, fromYear: '2020' } },
      { filters: CHANGED.filters },
    ],
    [
      'an availability no select offers',
      { ...CHANGED, filters: { ...CHANGED.filters, pedigree: 'no' } },
      { filters: { ...CHANGED.filters, pedigree: 'any' } },
    ],
    [
      'a search that is no text',
      { ...CHANGED, filters: { ...CHANGED.filters, search: 7 } },
      { filters: { ...CHANGED.filters, search: '' } },
    ],
  ])('%s falls back to the default for that value alone', (_, stored, expected) => {
    const whole = typeof stored === 'object' && stored !== null && !Array.isArray(stored);
    expect(parseBreedSettings(stored, SAMPLE_TRAITS)).toEqual({
      ...(whole ? CHANGED : DEFAULT_BREED_SETTINGS),
      ...expected,
    });
  });

  it('text that is not JSON reads as the defaults', () => {
    localStorage.setItem(breedSettingsKey('delta'), '{"weights":');
    expect(readBack('delta')).toEqual(DEFAULT_BREED_SETTINGS);
  });
});
