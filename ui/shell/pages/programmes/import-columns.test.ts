// The dialog's column choices as the import's options: codes made from column names, the roles asked of the
// listing without the codes still being typed, and only the traits the breeder changed sent as definitions.
import { describe, expect, it } from 'vitest';
import type { ColumnListing } from '@/services/programme-service';
import { changedTraits, columnChoices, draftProblems, EMPTY_DRAFT, suggestedCode } from './import-columns';

const LISTING: ColumnListing = {
  files: [{ role: 'phenotypes', file: 'p.csv', columns: [{ name: 'PH', role: 'trait', trait: 'PH' }] }],
  traits: [
    {
      code: 'PH',
      column: 'PH',
      name: 'PH',
      unit: '',
      decimals: 0,
      directions: 'higher-or-lower',
      kind: 'continuous',
      min: null,
      max: null,
      defined_by: 'inferred',
      possible_rating: false,
      records: 10,
      lines: 9,
    },
  ],
};

describe('import column choices', () => {
  it.each([
    ['Plant height (cm)', 'PLANT_HEIGHT_CM'],
    ['2nd score', 'T_2ND_SCORE'],
    ['chalk', 'CHALK'],
    ['a very long column name indeed', 'A_VERY_LONG_COLU'],
  ])('makes the code of “%s” %s', (column, code) => {
    expect(suggestedCode(column)).toBe(code);
  });

  it('asks the listing with the roles alone and the import with the codes typed too', () => {
    const draft = {
      ...EMPTY_DRAFT,
      roles: { accession: 'id', 'Plant height': 'trait', Notes: 'skip' },
      codes: { 'Plant height': 'PH', LB: 'LEAF' },
    };
    expect(columnChoices(draft, false)).toEqual({
      accession: 'id',
      'Plant height': 'PLANT_HEIGHT',
      Notes: 'skip',
    });
    expect(columnChoices(draft)).toEqual({
      accession: 'id',
      'Plant height': 'PH',
      Notes: 'skip',
      LB: 'LEAF',
    });
  });

  it('sends only changed traits, with a rating’s scale and the code it is renamed to', () => {
    expect(changedTraits(LISTING, EMPTY_DRAFT)).toEqual([]);
    const draft = {
      ...EMPTY_DRAFT,
      codes: { PH: 'HEIGHT' },
      traits: { PH: { unit: 'cm', kind: 'rating' as const, min: 1, max: 9 } },
    };
    expect(changedTraits(LISTING, draft)).toEqual([
      {
        code: 'HEIGHT',
        name: 'PH',
        unit: 'cm',
        decimals: 0,
        directions: 'higher-or-lower',
        kind: 'rating',
        min: 1,
        max: 9,
      },
    ]);
    expect(draftProblems(LISTING, draft)).toEqual([]);
  });

  it.each([
    [
      { codes: { PH: '9PH' } },
      '“{code}” is no trait code: 1 to 16 letters, digits or _, starting with a letter.',
    ],
    [{ traits: { PH: { decimals: 7 } } }, 'Decimals of {code} must be a whole number from 0 to 6.'],
    [
      { traits: { PH: { kind: 'rating' as const, min: 9, max: 1 } } },
      'The rating scale of {code} needs a lowest value below its highest.',
    ],
  ])('refuses %j', (change, text) => {
    expect(draftProblems(LISTING, { ...EMPTY_DRAFT, ...change }).map((problem) => problem.text)).toEqual([
      text,
    ]);
  });
});
