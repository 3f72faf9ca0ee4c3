// The files a list of crosses leaves as: the results CSV opens with its settings and rounds to each trait's
// decimals, the wishlist has the crossing app's columns, and the BrAPI document passes the published schema.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import Ajv from 'ajv';
import { parse as parseCsv } from 'csv-parse/sync';
import { describe, expect, it } from 'vitest';
import { parse as parseYaml } from 'yaml';
import { SAMPLE_TRAITS } from '@/programme/traits';
import { roundTo } from '@/services/rounding';
import { crossingProjectId, plannedCrosses } from './brapi-planned-crosses';
import { crossesFileName, crossesFileText } from './export-files';
import type { ExportCross, ExportSettings } from './export-settings';
import { decimalsOfTraits } from './rounding';
import { WISHLIST_HEADER } from './wishlist-csv';

const SETTINGS: ExportSettings = {
  name: 'Wet season 2027, block A',
  programme: 'Lowland programme',
  model: 'final-v1',
  criterion: 'usefulness',
  selectedFraction: 0.1,
  objectives: { GY: 'maximize', DTF: 'minimize' },
  weights: { GY: 2, DTF: 1 },
  pools: [
    { label: 'female pool', ids: ['F1', 'F2'] },
    { label: 'male pool', ids: ['M1', '=M2'] },
  ],
  constraints: [
    ['crosses', 2],
    ['max uses per parent', 1],
    ['max pair kinship', 0.25],
  ],
  exportedAt: new Date('2027-01-03T10:00:00Z'),
};

function cross(id: string, female: string, male: string, gy: number, dtf: number): ExportCross {
  return {
    id,
    female,
    male,
    genotype: 'Both',
    historical: 'Not recorded',
    reviewStatus: 'Pending',
    pairKinship: 0.123456,
    analysis: {
      bundleVersion: 'final-v1',
      predictions: {
        GY: { value: gy, units: 'kg/ha', progeny_sd: 312.44 },
        DTF: { value: dtf, units: 'days', progeny_sd: 2.04 },
      },
      objectives: { GY: 'maximize', DTF: 'minimize' },
      weights: { GY: 2, DTF: 1 },
      applicationScore: 0.876543,
      isHistoricalPair: false,
    },
  };
}

const CROSSES = [cross('P-001', 'F1', 'M1', 5234.56, 88.04), cross('P-002', 'F2', '=M2', 4999.5, -0.04)];
const NAMES = new Map([
  ['F1', 'Female one'],
  ['F2', 'Female, two'],
  ['M1', 'Male one'],
]);
const FILE = {
  crosses: CROSSES,
  settings: SETTINGS,
  traits: SAMPLE_TRAITS,
  decimalsOf: decimalsOfTraits(SAMPLE_TRAITS),
  names: NAMES,
  stem: 'crossing-plan',
};

describe('roundTo', () => {
  it.each([
    [1.005, 2, 1.01],
    [2.5, 0, 3],
    [-2.5, 0, -3],
    [-0.04, 1, 0],
    [5234.56, 0, 5235],
    [0.1234567, undefined, 0.1234567],
    [Number.NaN, 2, null],
    ['3', 2, null],
  ])('rounds %s to %s places as %s', (value, decimals, expected) => {
    expect(Object.is(roundTo(value, decimals), expected)).toBe(true);
  });
});

describe('results CSV', () => {
  const text = crossesFileText('results', FILE);
  const [block, table] = text.split('\r\n\r\n');

  it('opens with the settings it was made with, each a setting and its value', () => {
    const settings = Object.fromEntries(
      (parseCsv(block, { columns: true }) as Record<string, string>[]).map((row) => [row.setting, row.value]),
    );
    expect(settings).toMatchObject({
      name: 'Wet season 2027, block A',
      programme: 'Lowland programme',
      model: 'final-v1',
      criterion: 'usefulness (mean of the best progeny)',
      'selected fraction': '0.1',
      objectives: 'GY maximize; DTF minimize',
      weights: 'GY 2; DTF 1',
      'female pool size': '2',
      'female pool': 'F1; F2',
      // A line id that a spreadsheet would run as a formula stays text.
      'male pool': 'M1; =M2',
      crosses: '2',
      'max uses per parent': '1',
      'max pair kinship': '0.25',
      'exported at': '2027-01-03T10:00:00.000Z',
    });
  });

  it('lists the crosses in order with states in words and figures in each trait’s decimals', () => {
    const rows: Record<string, string>[] = parseCsv(table, { columns: true });
    expect(
      rows.map((row) => [row.rank, row.cross, row['female (parent A)'], row['male (parent B)']]),
    ).toEqual([
      ['1', 'P-001', 'F1', 'M1'],
      ['2', 'P-002', 'F2', "'=M2"],
    ]);
    expect(rows[0]).toMatchObject({
      genotype: 'both parents genotyped',
      'historical cross': 'not a recorded cross',
      'review status': 'not reviewed yet',
      'pair kinship': '0.1235',
      'GY estimate': '5235',
      'GY progeny_sd': '312',
      'DTF estimate': '88',
      'DTF progeny_sd': '2',
      score: '0.8765',
    });
    // Rounded to nothing, a negative figure is written 0, never -0.
    expect(rows[1]['DTF estimate']).toBe('0');
  });
});

describe('wishlist CSV', () => {
  it('has the crossing app’s columns, the female first, names where known, one cross each', () => {
    const text = crossesFileText('wishlist', FILE);
    expect(text.split('\r\n')[0]).toBe(WISHLIST_HEADER.join(','));
    expect(parseCsv(text, { columns: true })).toEqual([
      {
        femaleDbId: 'F1',
        maleDbId: 'M1',
        femaleName: 'Female one',
        maleName: 'Male one',
        wishType: 'cross',
        wishMin: '1',
        wishMax: '1',
      },
      {
        femaleDbId: 'F2',
        maleDbId: "'=M2",
        femaleName: 'Female, two',
        maleName: "'=M2",
        wishType: 'cross',
        wishMin: '1',
        wishMax: '1',
      },
    ]);
  });
});

// The fixtures lie in the interface's test support.
const here = (name: string) => path.resolve(__dirname, '../../../../test-support/brapi', name);
const schemasOf = (name: string) =>
  (parseYaml(readFileSync(here(name), 'utf8')) as { components: { schemas: Record<string, unknown> } })
    .components.schemas;

/** The POST body of /plannedcrosses as the published endpoint file declares it, with every schema it names. */
function publishedBodySchema(): Record<string, unknown> {
  const endpoints = parseYaml(readFileSync(here('PlannedCrosses_GET_POST_PUT.yaml'), 'utf8')) as {
    paths: Record<string, { post: { requestBody: { content: Record<string, { schema: unknown }> } } }>;
  };
  const body = endpoints.paths['/plannedcrosses'].post.requestBody.content['application/json'].schema;
  return {
    ...(body as object),
    components: {
      schemas: {
        ...schemasOf('PlannedCrossNewRequest.yaml'),
        ...schemasOf('CrossParent.yaml'),
        ...schemasOf('ExternalReferences.yaml'),
      },
    },
  };
}

/** The same schema with every object closed to the members it declares, so a misspelt member fails too. */
function closed(schema: unknown): unknown {
  if (Array.isArray(schema)) return schema.map(closed);
  if (typeof schema !== 'object' || schema === null) return schema;
  const copy = Object.fromEntries(Object.entries(schema).map(([key, value]) => [key, closed(value)]));
  if ('properties' in copy && !('additionalProperties' in copy)) copy.additionalProperties = false;
  return copy;
}

function validator(schema: unknown) {
  const ajv = new Ajv({ allErrors: true });
  // OpenAPI's annotations, which say nothing about validity, and the place its schemas are kept in.
  ajv.addVocabulary(['example', 'x-brapi-metadata', 'components']);
  return ajv.compile(schema as object);
}

describe('BrAPI planned crosses', () => {
  const document = JSON.parse(crossesFileText('brapi', FILE)) as unknown;

  it('passes the published schema of the POST /plannedcrosses body, also closed to its declared members', () => {
    for (const schema of [publishedBodySchema(), closed(publishedBodySchema())]) {
      const validate = validator(schema);
      expect(validate(document), JSON.stringify(validate.errors)).toBe(true);
    }
  });

  it('fails a status the standard does not know, and the closed schema a misspelt member', () => {
    const planned = plannedCrosses(CROSSES, SETTINGS, NAMES);
    expect(validator(publishedBodySchema())(planned.map((one) => ({ ...one, status: 'PLANNED' })))).toBe(
      false,
    );
    const misspelt = planned.map(({ parent1, ...rest }) => ({ ...rest, parentOne: parent1 }));
    expect(validator(publishedBodySchema())(misspelt)).toBe(true);
    expect(validator(closed(publishedBodySchema()))(misspelt)).toBe(false);
  });

  it('names the project, each cross to do and its female and male parent with their germplasm names', () => {
    expect(document).toEqual([
      expect.objectContaining({
        crossingProjectDbId: 'tandura-wet-season-2027-block-a',
        crossingProjectName: 'Wet season 2027, block A',
        plannedCrossName: 'Wet season 2027, block A P-001',
        crossType: 'BIPARENTAL',
        status: 'TODO',
        parent1: { germplasmDbId: 'F1', germplasmName: 'Female one', parentType: 'FEMALE' },
        parent2: { germplasmDbId: 'M1', germplasmName: 'Male one', parentType: 'MALE' },
        additionalInfo: {
          programme: 'Lowland programme',
          model: 'final-v1',
          criterion: 'usefulness',
          score: '0.8765',
        },
      }),
      expect.objectContaining({
        parent2: { germplasmDbId: '=M2', germplasmName: '=M2', parentType: 'MALE' },
      }),
    ]);
  });

  it.each([
    ['Wet season 2027, block A', 'tandura-wet-season-2027-block-a'],
    ['Pemuliaan Ñ', 'tandura-pemuliaan-n'],
    ['***', 'tandura-plan'],
  ])('makes the project id of %j', (name, id) => {
    expect(crossingProjectId(name)).toBe(id);
  });
});

describe('file names', () => {
  it.each([
    ['results', 'tandura-crossing-plan-2027-01-03.csv'],
    ['wishlist', 'tandura-crossing-plan-2027-01-03-wishlist.csv'],
    ['brapi', 'tandura-crossing-plan-2027-01-03-plannedcrosses.json'],
  ] as const)('suggests a name for %s', (format, name) => {
    expect(crossesFileName(format, 'crossing-plan', new Date(2027, 0, 3, 12))).toBe(name);
  });
});
