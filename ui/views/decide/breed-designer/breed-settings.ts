// Breed Designer's inputs kept per programme across restarts: their defaults, and the check of what is read
// back, field by field, so one damaged or out-of-range value falls back alone. Weights and directions are read
// for the programme's own traits only: one the programme no longer has is dropped.
import type { RankCriterion } from '@/engine/types';
import type { Trait } from '@/programme/traits';
import { readStoredRecord, writeStoredRecord } from '@/preferences/stored-record';
import {
  INITIAL_FILTERS,
  INITIAL_MAX_CANDIDATES,
  MAX_WEIGHT,
  NO_PARENT_CAP,
  PARENT_CAP_LIMIT,
  initialPriorities,
  initialWeights,
  type PoolFilters,
  type Priorities,
  type Priority,
  type Weights,
} from './breed-designer-logic';

export interface BreedSettings {
  filters: PoolFilters;
  weights: Weights;
  priorities: Priorities;
  maxCandidates: number;
  criterion: RankCriterion;
  parentCap: number;
}

export function defaultBreedSettings(traits: readonly Trait[]): BreedSettings {
  return {
    filters: INITIAL_FILTERS,
    weights: initialWeights(traits),
    priorities: initialPriorities(traits),
    maxCandidates: INITIAL_MAX_CANDIDATES,
    criterion: 'mean',
    parentCap: NO_PARENT_CAP,
  };
}

/** A longer search than anyone types is a damaged value, not a search. */
const MAX_SEARCH_LENGTH = 200;
// The values the pool's selects offer.
const AVAILABILITIES: readonly string[] = ['any', 'yes'];
const CRITERIA: readonly RankCriterion[] = ['mean', 'usefulness'];
const PRIORITIES: readonly Priority[] = ['', 'maximize', 'minimize'];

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
  const availability = (name: Exclude<keyof PoolFilters, 'search' | 'fromYear'>) =>
    oneOf(AVAILABILITIES, member(value, name), INITIAL_FILTERS[name]);
  const fromYear = member(value, 'fromYear');
  return {
    search:
      typeof search === 'string' && search.length <= MAX_SEARCH_LENGTH ? search : INITIAL_FILTERS.search,
    genotype: availability('genotype'),
    phenotype: availability('phenotype'),
    pedigree: availability('pedigree'),
    modelReady: availability('modelReady'),
    // Kept only as a whole year: anything else means no bound.
    ...(typeof fromYear === 'number' && Number.isInteger(fromYear) ? { fromYear } : {}),
  };
}

/** Each trait ranked either way with its stored direction. */
function priorities(stored: unknown, defaults: Priorities): Priorities {
  return Object.fromEntries(
    Object.entries(defaults).map(([code, fallback]) => [
      code,
      oneOf(PRIORITIES, member(stored, code), fallback),
    ]),
  );
}

/**
 * The settings a stored value holds for a programme of these traits; anything missing, of the wrong shape or
 * out of range is the default, and a trait the programme lacks is left out.
 */
export function parseBreedSettings(stored: unknown, traits: readonly Trait[]): BreedSettings {
  const defaults = defaultBreedSettings(traits);
  const weights = member(stored, 'weights');
  return {
    filters: filters(member(stored, 'filters')),
    weights: Object.fromEntries(
      Object.entries(defaults.weights).map(([code, fallback]) => [
        code,
        weight(member(weights, code), fallback),
      ]),
    ),
    priorities: priorities(member(stored, 'priorities'), defaults.priorities),
    maxCandidates: integerIn(
      member(stored, 'maxCandidates'),
      1,
      Number.MAX_SAFE_INTEGER,
      defaults.maxCandidates,
    ),
    criterion: oneOf(CRITERIA, member(stored, 'criterion'), defaults.criterion),
    parentCap: integerIn(member(stored, 'parentCap'), 0, PARENT_CAP_LIMIT, defaults.parentCap),
  };
}

export function readBreedSettings(programmeId: string, traits: readonly Trait[]): BreedSettings {
  return parseBreedSettings(readStoredRecord(breedSettingsKey(programmeId)), traits);
}

export function writeBreedSettings(programmeId: string, settings: BreedSettings): void {
  writeStoredRecord(breedSettingsKey(programmeId), settings);
}
