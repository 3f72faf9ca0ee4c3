// The eligible pool, input clamping, validation order, the rank request and the rows built from its answer.
import { describe, expect, it } from 'vitest';
import type { EngineMetadata, RankResult } from '@/engine/types';
import { catalogue } from '@/i18n/catalogue';
import { translate, type TranslateValues } from '@/i18n/translate';
import { SAMPLE_TRAITS } from '@/programme/traits';
import type { LineRecord } from '@/services/reference-types';
import {
  INITIAL_FILTERS,
  buildRankRequest,
  buildResultRows,
  computePool,
  initialWeights,
  maxCandidatesFromInput,
  parentCapFromInput,
  rankOptions,
  rowCandidateInput,
  trainingParents,
  validateGeneration,
  weightFromInput,
  type Weights,
} from './breed-designer-logic';

function line(id: string, genotype = true, phenotype = true, pedigree = true): LineRecord {
  return {
    id,
    name: 'name ' + id,
    hasGenotype: genotype,
    hasPhenotype: phenotype,
    hasPedigree: pedigree,
    phenotypeObservations: 0,
    knownParents: [],
    estimates: [],
  };
}

function metadata(parents: Record<string, string[]>): EngineMetadata {
  const traits: Record<string, unknown> = {};
  for (const [code, ids] of Object.entries(parents)) traits[code] = { training_parent_ids: ids };
  return { traits } as unknown as EngineMetadata;
}

const lines = [
  line('L1'),
  line('L2', false),
  line('L3', true, false),
  line('X4', true, true, false),
  line('L5'),
];
const parents = trainingParents(
  metadata({ GY: ['L5', 'L1', 'L2', 'L3', 'X4'], DTF: ['L1', 'L3', 'X4'], NO: [], LB: ['L1'] }),
  SAMPLE_TRAITS,
);
const INITIAL_WEIGHTS = initialWeights(SAMPLE_TRAITS);
const ids = (pool: LineRecord[]) => pool.map((l) => l.id);
const english = (text: string, values?: TranslateValues) => translate(catalogue, 'english', text, values);
const indonesian = (text: string, values?: TranslateValues) =>
  translate(catalogue, 'indonesian', text, values);

describe('computePool', () => {
  it.each([
    ['the initial GY weight keeps genotyped GY parents in dataset order', {}, {}, ['L1', 'L3', 'X4', 'L5']],
    ['every positively weighted trait must list the line', {}, { DTF: 0.5 }, ['L1', 'L3', 'X4']],
    ['a trait without training parents empties the pool', {}, { NO: 1 }, []],
    ['no positive weight empties the pool', {}, { GY: 0 }, []],
    [
      'the search matches a trimmed lower-cased part of the id only',
      { search: ' l ' },
      {},
      ['L1', 'L3', 'L5'],
    ],
    ['a search for a name matches nothing', { search: 'name' }, {}, []],
    ['genotype "any" lets ungenotyped lines in', { genotype: 'any' }, {}, ['L1', 'L2', 'L3', 'X4', 'L5']],
    ['phenotype "yes" requires the flag', { phenotype: 'yes' }, {}, ['L1', 'X4', 'L5']],
    ['pedigree "no" requires the flag to be false', { pedigree: 'no' }, {}, ['X4']],
    // A pasted list narrows the pool but never lets in a line the engine or the filters keep out.
    ['a pasted list keeps its eligible lines in dataset order', {}, {}, ['L1', 'L5'], ['L5', 'L2', 'L1']],
    ['a pasted list of unknown ids empties the pool', {}, {}, [], ['L9']],
    ['the filters still apply to a pasted list', { search: '5' }, {}, ['L5'], ['L5', 'L1']],
    // L2 is listed as ready but has no genotype; X4 is a GY parent that is not ready.
    ['the model-ready filter keeps genotyped ready lines only', { modelReady: 'yes' }, {}, ['L1', 'L5']],
  ] as const)('%s', (_name, filters, weights, expected, pasted: readonly string[] | null = null) => {
    const pool = computePool(
      lines,
      parents,
      { ...INITIAL_FILTERS, ...filters },
      { ...INITIAL_WEIGHTS, ...weights },
      pasted,
      new Set(['L1', 'L2', 'L5']),
    );
    expect(ids(pool)).toEqual(expected);
  });
});

describe('the pool from a year on', () => {
  const dated = [
    { ...line('L1'), year: 2018 },
    { ...line('L3'), year: null },
    { ...line('L5'), year: 2022 },
    { ...line('X4'), year: 2020 },
  ];
  it.each([
    [null, ['L1', 'L3', 'L5', 'X4']],
    [2020, ['L5', 'X4']],
    [2023, []],
  ] as const)(
    'lines from year ≥ %j are %j, a line without a year only without a bound',
    (fromYear, expected) => {
      const pool = computePool(dated, parents, { ...INITIAL_FILTERS, fromYear }, INITIAL_WEIGHTS);
      expect(ids(pool)).toEqual(expected);
    },
  );
});

describe('input clamping', () => {
  it.each([
    ['', 0],
    ['0.5', 0.5],
    ['2', 2],
    ['-1', 0],
    ['1000', 1000],
    ['1000.5', 1000],
    ['1e308', 1000],
    ['1e999', 0],
  ])('a weight entered as %j becomes %s', (raw, value) => {
    expect(weightFromInput(raw)).toBe(value);
  });

  it.each([
    ['', 1],
    ['0', 1],
    ['-7', 1],
    ['12.9', 12],
    ['600', 600],
    ['1e999', 50],
  ])('a maximum count entered as %j becomes %s', (raw, value) => {
    expect(maxCandidatesFromInput(raw)).toBe(value);
  });
});

describe('validateGeneration', () => {
  const w = (weights: Partial<Weights>): Weights => ({ GY: 0, DTF: 0, NO: 0, LB: 0, ...weights });
  it.each([
    [
      'DTF weighted without a priority wins over every other check',
      w({ DTF: 0.5 }),
      '',
      0,
      'Select a flowering time priority: earlier or later flowering.',
    ],
    ['no positive weight comes next', w({}), '', 0, 'Select at least one trait with a positive weight.'],
    ['a one-line pool comes last', w({ GY: 1 }), '', 1, 'Select at least two eligible parents.'],
    ['DTF with a priority and two lines passes', w({ DTF: 1 }), 'minimize', 2, null],
  ] as const)('%s', (_name, weights, priority, poolSize, message) => {
    const notice = validateGeneration(weights, { DTF: priority }, poolSize, SAMPLE_TRAITS);
    expect(notice && english(notice.text, notice.values)).toBe(message);
  });
});

describe('buildRankRequest', () => {
  it('sends objectives and weights for the selected traits only, with the fixed directions', () => {
    expect(
      buildRankRequest({ GY: 1, DTF: 0.5, NO: 0, LB: 2 }, { DTF: 'maximize' }, 50, SAMPLE_TRAITS),
    ).toEqual({
      objectives: { GY: 'maximize', DTF: 'maximize', LB: 'minimize' },
      weights: { GY: 1, DTF: 0.5, LB: 2 },
      limit: 50,
    });
  });

  it('caps the limit at 500 pairs whatever the maximum count', () => {
    expect(buildRankRequest(INITIAL_WEIGHTS, { DTF: '' }, 600, SAMPLE_TRAITS).limit).toBe(500);
  });
});

describe('parent cap and rank options', () => {
  it.each([
    ['', 0],
    ['0', 0],
    ['-2', 0],
    ['abc', 0],
    ['1', 1],
    ['3.7', 3],
    ['5000000', 1_000_000],
  ])('reads the parent-use field %j as %d', (raw, cap) => {
    expect(parentCapFromInput(raw)).toBe(cap);
  });

  it.each([
    ['mean', 0, { criterion: 'mean' }],
    ['usefulness', 0, { criterion: 'usefulness' }],
    ['usefulness', 2, { criterion: 'usefulness', maxUsesPerParent: 2 }],
  ] as const)('asks for %s with the cap %d as %j', (criterion, cap, options) => {
    expect(rankOptions(criterion, cap)).toEqual(options);
  });
});

describe('result rows', () => {
  const result: RankResult = {
    bundle_version: 'final-v1',
    objectives: { GY: 'maximize' },
    weights: { GY: 1 },
    criterion: 'mean',
    selected_fraction: 0.1,
    max_uses_per_parent: null,
    eligible_candidate_count: 10,
    candidates: Array.from({ length: 12 }, (_, i) => ({
      parent_ids: [`P${i}`, `Q${i}`] as [string, string],
      predictions: { GY: { value: 8000 + i, units: 'kg/ha', extra: i } },
      application_prioritization_score: 1 - i / 100,
    })),
  };

  it('numbers rows from C-001 in the engine order and freezes the ranked snapshot', () => {
    const rows = buildResultRows(result);
    expect(rows.map((r) => r.candidateId).slice(0, 2)).toEqual(['C-001', 'C-002']);
    expect(rows[11]).toMatchObject({ candidateId: 'C-012', parentA: 'P11', parentB: 'Q11' });
    expect(Object.keys(rows[1].analysis)).toEqual([
      'bundleVersion',
      'predictions',
      'objectives',
      'weights',
      'applicationScore',
      'isHistoricalPair',
    ]);
    expect(rows[1].analysis).toEqual({
      bundleVersion: 'final-v1',
      predictions: { GY: { value: 8001, units: 'kg/ha', extra: 1 } },
      objectives: { GY: 'maximize' },
      weights: { GY: 1 },
      applicationScore: 0.99,
      isHistoricalPair: false,
    });
    result.candidates[1].predictions.GY.value = -1;
    expect(rows[1].analysis.predictions.GY.value).toBe(8001);
  });

  it.each([
    ['the predicted mean', 'mean', 0.1, null],
    ['usefulness', 'usefulness', 0.2, 0.2],
  ] as const)('keeps the share of best progeny only for a ranking by %s', (_, criterion, fraction, share) => {
    const rows = buildResultRows({ ...result, criterion, selected_fraction: fraction });
    expect(rows.map((row) => row.usefulnessShare)).toEqual(Array(12).fill(share));
  });

  it('names "Save" after the pair and "Add" after the pair and the row, with notes and no tag', () => {
    const [row] = buildResultRows(result);
    const notes = 'Generated by Breed Designer · candidate C-001. Genotype: Both. Historical: Not recorded.';
    expect(rowCandidateInput(row, 'save', english)).toEqual({
      name: 'P0 × Q0',
      parentA: 'P0',
      parentB: 'Q0',
      notes,
      source: 'breed-designer',
      analysis: row.analysis,
      reviewStatus: 'draft',
      tags: [],
    });
    expect(rowCandidateInput(row, 'add', english)).toMatchObject({
      name: 'P0 × Q0 (C-001)',
      tags: [],
      notes,
    });
    // Written in the interface language, the inserted words too.
    expect(rowCandidateInput(row, 'save', indonesian).notes).toBe(
      'Dibuat oleh Perancang Persilangan · kandidat C-001. Genotipe: Keduanya. Historis: Tidak tercatat.',
    );
  });
});
