// Pure rules of Breed Designer: the eligible pool, input clamping, validation, the request and the result rows.
import type { Direction, EngineMetadata, RankCriterion, RankOptions, RankResult } from '@/engine/types';
import type { Translate } from '@/i18n/translate';
import type { CandidateInput } from '@/services/candidate-types';
import type { LineRecord } from '@/services/reference-types';
import { directionTexts } from '@/programme/direction-texts';
import { fixedObjective, type Trait, type TraitCode } from '@/programme/traits';
import type { Notice } from '@/shell/notice';
import { isFromYear } from '@/services/line-year';
import { rankedSnapshot } from '../shared/analysis-snapshot';
import type { AnalysisSnapshot } from '@/services/candidate-types';

/** `any`, `yes`, or any other value, which asks for the flag to be false. */
export type Availability = string;

export interface PoolFilters {
  search: string;
  genotype: Availability;
  phenotype: Availability;
  pedigree: Availability;
  /** Genotyped and a training parent of every modelled trait, whatever the weights ask for. */
  modelReady: Availability;
  /** Only lines of this year or later (the newest cohorts); absent or null keeps every year. */
  fromYear?: number | null;
}

/** Each modelled trait's weight, in the programme's order. */
export type Weights = Record<TraitCode, number>;
/** A direction the breeder chose, or '' while none is. */
export type Priority = '' | Direction;
/** The chosen direction of each trait the breeder may rank either way. */
export type Priorities = Record<TraitCode, Priority>;

export const INITIAL_FILTERS: PoolFilters = {
  search: '',
  genotype: 'yes',
  phenotype: 'any',
  pedigree: 'any',
  modelReady: 'any',
};
export const INITIAL_MAX_CANDIDATES = 50;
export const REQUEST_LIMIT_CAP = 500;
export const NO_PARENT_CAP = 0;
/** The largest cap the engine takes; any higher one caps nothing a 500-row ranking could reach. */
export const PARENT_CAP_LIMIT = 1_000_000;

export const GENERATION_RULES = {
  excludeSelfCrosses: true,
  excludeDuplicatePairs: true,
  excludeHistorical: true,
} as const;

export function availabilityText(value: Availability): string {
  if (value === 'any') return 'Any';
  if (value === 'yes') return 'Available';
  return 'Unavailable';
}

/** The programme's first modelled trait weighted 1, every other one 0. */
export function initialWeights(traits: readonly Trait[]): Weights {
  const modelled = traits.filter((trait) => trait.modelled);
  return Object.fromEntries(modelled.map((trait, index) => [trait.code, index === 0 ? 1 : 0]));
}

/** No direction chosen yet for any trait ranked either way. */
export function initialPriorities(traits: readonly Trait[]): Priorities {
  return Object.fromEntries(
    traits.filter((trait) => trait.modelled && !fixedObjective(trait)).map((trait) => [trait.code, '']),
  );
}

/** Traits with a positive weight, in the weights' own order (the programme's). */
export function selectedTraits(weights: Weights): TraitCode[] {
  return Object.keys(weights).filter((code) => weights[code] > 0);
}

export type TrainingParents = ReadonlyMap<TraitCode, ReadonlySet<string>>;

export function trainingParents(metadata: EngineMetadata, traits: readonly Trait[]): TrainingParents {
  const sets = new Map<TraitCode, ReadonlySet<string>>();
  for (const { code } of traits) sets.set(code, new Set(metadata.traits[code]?.training_parent_ids ?? []));
  return sets;
}

function passes(flag: boolean, filter: Availability): boolean {
  return filter === 'any' || flag === (filter === 'yes');
}

/**
 * Lines the engine accepts as parents for every selected trait, narrowed by the filters and, when given, to a
 * pasted list of identifiers (as the dataset writes them), in dataset order.
 */
export function computePool(
  lines: readonly LineRecord[],
  parents: TrainingParents,
  filters: PoolFilters,
  weights: Weights,
  pasted: readonly string[] | null = null,
  modelReady: ReadonlySet<string> = new Set(),
): LineRecord[] {
  const traits = selectedTraits(weights);
  if (traits.length === 0) return [];
  const sets = traits.map((code) => parents.get(code) ?? new Set<string>());
  const listed = pasted === null ? null : new Set(pasted);
  const needle = filters.search.trim().toLowerCase();
  return lines.filter(
    (line) =>
      sets.every((set) => set.has(line.id)) &&
      (listed === null || listed.has(line.id)) &&
      (needle === '' || line.id.toLowerCase().includes(needle)) &&
      passes(line.hasGenotype, filters.genotype) &&
      passes(line.hasPhenotype, filters.phenotype) &&
      passes(line.hasPedigree, filters.pedigree) &&
      passes(line.hasGenotype && modelReady.has(line.id), filters.modelReady) &&
      isFromYear(line, filters.fromYear),
  );
}

/** The largest weight the engine takes. Weights are relative, so the bound costs nothing; without it a sum of
 * huge weights overflows and every score becomes 0. */
export const MAX_WEIGHT = 1000;

/** A weight field: emptied means 0, negatives rise to 0, larger values fall to the bound; a value that is not
 * finite is no usable weight either. */
export function weightFromInput(raw: string): number {
  if (raw.trim() === '') return 0;
  const value = Number(raw);
  return Number.isFinite(value) && value > 0 ? Math.min(MAX_WEIGHT, value) : 0;
}

/** The maximum-count field: emptied means 1, numbers are floored and at least 1, anything else resets to 50. */
export function maxCandidatesFromInput(raw: string): number {
  if (raw.trim() === '') return 1;
  const value = Number(raw);
  if (!Number.isFinite(value)) return INITIAL_MAX_CANDIDATES;
  return Math.max(1, Math.floor(value));
}

/** The first failing check, in the order the breeder must fix them, or null when generation may run. */
export function validateGeneration(
  weights: Weights,
  priorities: Priorities,
  poolSize: number,
  traits: readonly Trait[],
): Notice | null {
  const unchosen = traits.find(
    (trait) => weights[trait.code] > 0 && !fixedObjective(trait) && !priorities[trait.code],
  );
  if (unchosen) return { text: directionTexts(unchosen).missing, values: { trait: unchosen.code } };
  if (selectedTraits(weights).length === 0)
    return { text: 'Select at least one trait with a positive weight.' };
  if (poolSize < 2) return { text: 'Select at least two eligible parents.' };
  return null;
}

/** The parent-use field: emptied, zero or negative means no cap; numbers are floored, at most a million. */
export function parentCapFromInput(raw: string): number {
  const value = Number(raw);
  if (raw.trim() === '' || !Number.isFinite(value) || value < 1) return NO_PARENT_CAP;
  return Math.min(PARENT_CAP_LIMIT, Math.floor(value));
}

/** How the engine scores the pairs and how often it may use one parent; `NO_PARENT_CAP` sends no cap. */
export function rankOptions(criterion: RankCriterion, parentCap: number): RankOptions {
  return parentCap === NO_PARENT_CAP ? { criterion } : { criterion, maxUsesPerParent: parentCap };
}

export interface RankRequest {
  objectives: Partial<Record<TraitCode, Direction>>;
  weights: Partial<Record<TraitCode, number>>;
  limit: number;
}

/**
 * Objectives and weights for the selected traits only, in the programme's order; the view never asks for more
 * than 500 pairs.
 */
export function buildRankRequest(
  weights: Weights,
  priorities: Priorities,
  maxCandidates: number,
  traits: readonly Trait[],
): RankRequest {
  const objectives: Partial<Record<TraitCode, Direction>> = {};
  const chosen: Partial<Record<TraitCode, number>> = {};
  for (const trait of traits) {
    if (!(weights[trait.code] > 0)) continue;
    // A trait ranked either way takes the breeder's priority.
    objectives[trait.code] = fixedObjective(trait) ?? (priorities[trait.code] as Direction);
    chosen[trait.code] = weights[trait.code];
  }
  return { objectives, weights: chosen, limit: Math.min(REQUEST_LIMIT_CAP, maxCandidates) };
}

export interface ResultRow {
  candidateId: string;
  parentA: string;
  parentB: string;
  genotype: 'Both';
  historical: 'Not recorded';
  historicalRecorded: false;
  researchStatus: 'Pending';
  analysis: AnalysisSnapshot;
  /** The share of best progeny the pairs were ranked by; null when ranked by the predicted mean. */
  usefulnessShare: number | null;
}

export function candidateIdFor(position: number): string {
  return 'C-' + String(position).padStart(3, '0');
}

export function buildResultRows(result: RankResult): ResultRow[] {
  return result.candidates.map((candidate, index) => ({
    candidateId: candidateIdFor(index + 1),
    parentA: candidate.parent_ids[0],
    parentB: candidate.parent_ids[1],
    genotype: 'Both',
    historical: 'Not recorded',
    historicalRecorded: false,
    researchStatus: 'Pending',
    analysis: rankedSnapshot(result, candidate),
    usefulnessShare: result.criterion === 'usefulness' ? result.selected_fraction : null,
  }));
}

export type SaveAction = 'save' | 'add';

/** "Add" appends the row's id so a second candidate can be kept for a pair already saved under the plain name. */
export function rowCandidateName(row: ResultRow, action: SaveAction): string {
  const plain = row.parentA + ' × ' + row.parentB;
  return action === 'save' ? plain : plain + ' (' + row.candidateId + ')';
}

/** The notes are written in the interface language: they are the breeder's to read and edit. The action (save or add)
 * leaves no tag behind. */
export function rowCandidateInput(row: ResultRow, action: SaveAction, t: Translate): CandidateInput {
  return {
    name: rowCandidateName(row, action),
    parentA: row.parentA,
    parentB: row.parentB,
    notes: t(
      'Generated by Breed Designer · candidate {id}. Genotype: {genotype}. Historical: {historical}.',
      {
        id: row.candidateId,
        genotype: t(row.genotype),
        historical: t(row.historical),
      },
    ),
    source: 'breed-designer',
    analysis: row.analysis,
    reviewStatus: 'draft',
    tags: [],
  };
}
