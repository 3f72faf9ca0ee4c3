// Breed Designer's inputs kept per programme across restarts: their defaults, and the check of what is read
// back, field by field, so one damaged or out-of-range value falls back alone.
import type { RankCriterion } from '@/engine/types';
import { TRAIT_CODES } from '@/programme/traits';
import { readStoredRecord, writeStoredRecord } from '@/preferences/stored-record';
import {
  INITIAL_FILTERS,
  INITIAL_MAX_CANDIDATES,
  INITIAL_WEIGHTS,
  MAX_WEIGHT,
  NO_PARENT_CAP,
  PARENT_CAP_LIMIT,
  type DtfPriority,
  type PoolFilters,
  type Weights,
} from './breed-designer-logic';

export interface BreedSettings {
  filters: PoolFilters;
  weights: Weights;
  dtfPriority: DtfPriority;
  maxCandidates: number;
  criterion: RankCriterion;
  parentCap: number;
}

export const DEFAULT_BREED_SETTINGS: BreedSettings = {
  filters: INITIAL_FILTERS,
  weights: INITIAL_WEIGHTS,
  dtfPriority: '',
  maxCandidates: INITIAL_MAX_CANDIDATES,
  criterion: 'mean',
  parentCap: NO_PARENT_CAP,
};

/** A longer search than anyone types is a damaged value, not a search. */
const MAX_SEARCH_LENGTH = 200;
// The values the pool's selects offer.
const AVAILABILITIES: readonly string[] = ['any', 'yes'];
const CRITERIA: readonly RankCriterion[] = ['mean', 'usefulness'];
const DTF_PRIORITIES: readonly DtfPriority[] = ['', 'maximize', 'minimize'];

export function breedSettingsKey(programmeId: string): string {
  return `tandura-breed-designer/${programmeId}`;
}

function member(value: unknown, name: string): unknown {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
    ? (value as Record<string, unknown>)[name]
    : undefined;
}

function oneOf<T>(allowed: readonly T[], value: unknown, fallback: T): T {
  return allowed.includes(value as T) ? (value as T) : fallback;
}

function integerIn(value: unknown, low: number, high: number, fallback: number): number {
  return Number.isInteger(value) && (value as number) >= low && (value as number) <= high
    ? (value as number)
    : fallback;
}

function weight(value: unknown, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) && value >= 0 && value <= MAX_WEIGHT
    ? value
    : fallback;
}

function filters(value: unknown): PoolFilters {
  const search = member(value, 'search');
  const availability = (name: Exclude<keyof PoolFilters, 'search'>) =>
    oneOf(AVAILABILITIES, member(value, name), INITIAL_FILTERS[name]);
  return {
    search:
      typeof search === 'string' && search.length <= MAX_SEARCH_LENGTH ? search : INITIAL_FILTERS.search,
    genotype: availability('genotype'),
    phenotype: availability('phenotype'),
    pedigree: availability('pedigree'),
    modelReady: availability('modelReady'),
  };
}

/** The settings a stored value holds; anything missing, of the wrong shape or out of range is the default. */
export function parseBreedSettings(stored: unknown): BreedSettings {
  const weights = member(stored, 'weights');
  return {
    filters: filters(member(stored, 'filters')),
    weights: Object.fromEntries(
      TRAIT_CODES.map((code) => [code, weight(member(weights, code), INITIAL_WEIGHTS[code])]),
    ) as Weights,
    dtfPriority: oneOf(DTF_PRIORITIES, member(stored, 'dtfPriority'), DEFAULT_BREED_SETTINGS.dtfPriority),
    maxCandidates: integerIn(
      member(stored, 'maxCandidates'),
      1,
      Number.MAX_SAFE_INTEGER,
      DEFAULT_BREED_SETTINGS.maxCandidates,
    ),
    criterion: oneOf(CRITERIA, member(stored, 'criterion'), DEFAULT_BREED_SETTINGS.criterion),
    parentCap: integerIn(member(stored, 'parentCap'), 0, PARENT_CAP_LIMIT, DEFAULT_BREED_SETTINGS.parentCap),
  };
}

export function readBreedSettings(programmeId: string): BreedSettings {
  return parseBreedSettings(readStoredRecord(breedSettingsKey(programmeId)));
}

export function writeBreedSettings(programmeId: string, settings: BreedSettings): void {
  writeStoredRecord(breedSettingsKey(programmeId), settings);
}
