// What an exported list of crosses was made with, as the settings block its CSV opens with: the programme, the
// model, how the pairs were scored, the pools and every constraint, so a file found later says where it came from.
import type { Direction, RankCriterion } from '@/engine/types';
import type { CsvValue } from '@/services/csv';
import type { AnalysisSnapshot } from '@/services/candidate-types';
import type { ResultRow } from '../breed-designer-logic';

export interface ExportPool {
  /** `pool` for one pool crossed within itself, `female pool` and `male pool` for two. */
  label: 'pool' | 'female pool' | 'male pool';
  ids: readonly string[];
}

export interface ExportSettings {
  /** The name the crosses go by as a whole: a plan's name, or the ranking's. */
  name: string;
  programme: string;
  /** The model bundle that scored the pairs. */
  model: string;
  criterion: RankCriterion;
  selectedFraction: number;
  objectives: Readonly<Record<string, Direction>>;
  weights: Readonly<Record<string, number>>;
  pools: readonly ExportPool[];
  /** Each constraint in words and its value, in the order the breeder set them. */
  constraints: readonly (readonly [string, CsvValue])[];
  exportedAt: Date;
}

/** One cross as every export writes it: parent A is the female, parent B the male. */
export interface ExportCross {
  id: string;
  female: string;
  male: string;
  analysis: AnalysisSnapshot;
  genotype: string;
  historical: string;
  reviewStatus: string;
  /** The two parents' genomic kinship, where a plan gives it. */
  pairKinship?: number | null;
}

export function crossOfRow(row: ResultRow & { pairKinship?: number | null }): ExportCross {
  return {
    id: row.candidateId,
    female: row.parentA,
    male: row.parentB,
    analysis: row.analysis,
    genotype: row.genotype,
    historical: row.historical,
    reviewStatus: row.researchStatus,
    pairKinship: row.pairKinship,
  };
}

const CRITERION_WORDS: Record<RankCriterion, string> = {
  mean: 'predicted mean',
  usefulness: 'usefulness (mean of the best progeny)',
};

const listed = (record: Readonly<Record<string, unknown>>) =>
  Object.entries(record)
    .map(([code, value]) => `${code} ${String(value)}`)
    .join('; ');

/** The settings as `setting,value` rows, in a fixed order. */
export function settingsRows(settings: ExportSettings): (readonly [string, CsvValue])[] {
  return [
    ['name', settings.name],
    ['programme', settings.programme],
    ['model', settings.model],
    ['criterion', CRITERION_WORDS[settings.criterion]],
    ['selected fraction', settings.criterion === 'usefulness' ? settings.selectedFraction : 'not used'],
    ['objectives', listed(settings.objectives)],
    ['weights', listed(settings.weights)],
    ...settings.pools.flatMap((pool): (readonly [string, CsvValue])[] => [
      [`${pool.label} size`, pool.ids.length],
      [pool.label, pool.ids.join('; ')],
    ]),
    ...settings.constraints,
    ['exported at', settings.exportedAt.toISOString()],
  ];
}
