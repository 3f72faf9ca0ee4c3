// A programme's traits from its engine's table: the sample's own keep their catalogued texts, others are shown as written.
import { describe, expect, it } from 'vitest';
import { OTHER_TRAIT_TABLE } from '@/test-support/fake-engine';
import { SAMPLE_TRAITS, traitLabel, traitsFromTable, type EngineTraitEntry } from './traits';

const SAMPLE_TABLE: EngineTraitEntry[] = [
  {
    code: 'GY',
    name: 'Grain Yield',
    unit: 'kg/ha',
    decimals: 0,
    directions: ['maximize'],
    kind: 'continuous',
    modelled: true,
  },
  {
    code: 'DTF',
    name: 'Days to Flowering',
    unit: 'days',
    decimals: 1,
    directions: ['minimize', 'maximize'],
    kind: 'continuous',
    modelled: true,
  },
  {
    code: 'NO',
    name: 'Stem Rot',
    unit: 'modified SES IRRI rating points',
    decimals: 1,
    directions: ['minimize'],
    kind: 'rating',
    scale: { min: 0, max: 9 },
    modelled: true,
  },
  {
    code: 'LB',
    name: 'Leaf Blast',
    unit: 'SES IRRI rating points',
    decimals: 1,
    directions: ['minimize'],
    kind: 'rating',
    scale: { min: 0, max: 9 },
    modelled: true,
  },
];

// Marks every text that went through the catalogue.
const t = (text: string) => `«${text}»`;

describe('traitsFromTable', () => {
  it('carries the reason the engine withholds a trait’s spread, and nothing where it offers one', () => {
    const withheld = { code: 'spread_scale', reason: 'spread scale 14' };
    const [gy, dtf] = traitsFromTable([
      { ...SAMPLE_TABLE[0], spread_unavailable: withheld },
      SAMPLE_TABLE[1],
    ]);
    expect(gy.spreadUnavailable).toEqual(withheld);
    expect(dtf.spreadUnavailable).toBeUndefined();
  });

  it('takes the sample four for a missing table, and the same traits from the sample bundle’s table', () => {
    expect(traitsFromTable(undefined)).toBe(SAMPLE_TRAITS);
    expect(traitsFromTable(null)).toBe(SAMPLE_TRAITS);
    expect(traitsFromTable(SAMPLE_TABLE)).toEqual(SAMPLE_TRAITS);
  });

  it('keeps a programme’s own traits in its order, with its texts shown as written', () => {
    const traits = traitsFromTable(OTHER_TRAIT_TABLE);
    expect(traits.map((trait) => trait.code)).toEqual(['PH', 'CHALK', 'HR']);
    const [ph, chalk, hr] = traits;
    expect(ph).toMatchObject({ catalogued: false, directions: ['minimize', 'maximize'], decimals: 0 });
    expect(chalk).toMatchObject({ kind: 'rating', scale: { min: 1, max: 9 }, modelled: true });
    expect(hr).toMatchObject({
      modelled: false,
      notModelledReason: 'only 3 lines with records; at least 8 are needed',
    });
    expect(traitLabel(t, ph, 'name')).toBe('Plant height');
    expect(traitLabel(t, ph, 'profileLabel')).toBe('Plant height (cm)');
    expect(traitLabel(t, chalk, 'unit')).toBe('1-9 score');
    // The ranking badge is the interface's own text.
    expect(traitLabel(t, ph, 'ranking')).toBe('«Lower / Higher»');
    expect(traitLabel(t, hr, 'ranking')).toBe('«Maximize»');
  });

  it.each<[string, Partial<EngineTraitEntry>, string]>([
    ['another unit', { unit: 't/ha' }, 'Grain Yield'],
    ['another name', { name: 'Yield' }, 'Yield'],
    ['another direction', { directions: ['minimize', 'maximize'] }, 'Grain Yield'],
  ])('treats GY with %s as the programme’s own trait, not the sample’s', (_case, change, name) => {
    const [gy] = traitsFromTable([{ ...SAMPLE_TABLE[0], ...change }]);
    expect(gy.catalogued).toBe(false);
    expect(traitLabel(t, gy, 'name')).toBe(name);
  });

  it('translates the sample’s texts and takes what its model holds from the table', () => {
    const [gy] = traitsFromTable([
      { ...SAMPLE_TABLE[0], modelled: false, not_modelled_reason: 'too few records' },
    ]);
    expect(traitLabel(t, gy, 'name')).toBe('«Grain Yield»');
    expect(traitLabel(t, gy, 'shortName')).toBe('«Yield»');
    expect(gy).toMatchObject({ modelled: false, notModelledReason: 'too few records' });
  });
});
