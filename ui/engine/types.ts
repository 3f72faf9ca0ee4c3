// Engine protocol results and the error value every engine-link failure takes.

import type { Direction, TraitCode } from '../services/traits';

export type { Direction };

export interface PredictionEntry {
  value: number;
  units: string;
  [member: string]: unknown;
}

export interface TraitCapabilities {
  prediction_enabled: boolean;
  ranking_enabled: boolean;
  units: string;
  ranking_directions: string[];
  training_pair_count: number;
  training_parent_count: number;
  training_parent_ids: string[];
  model_configuration: { family: string; [name: string]: unknown };
  known_limitations: string[];
  [member: string]: unknown;
}

export interface EngineMetadata {
  bundle_version: string;
  artifact_version: string;
  input_markers: number;
  source_dataset: string;
  review_status: string;
  historical_pair_registry: { pair_count: number; [member: string]: unknown };
  traits: Partial<Record<TraitCode, TraitCapabilities>> & Record<string, TraitCapabilities>;
  [member: string]: unknown;
}

export interface PredictResult {
  bundle_version: string;
  parent_ids: [string, string];
  predictions: Record<string, PredictionEntry>;
  is_historical_pair: boolean;
  [member: string]: unknown;
}

export interface HistoricalResult {
  is_historical_pair: boolean;
  [member: string]: unknown;
}

export interface RankedCandidate {
  parent_ids: [string, string];
  predictions: Record<string, PredictionEntry>;
  application_prioritization_score: number;
  [member: string]: unknown;
}

export interface RankResult {
  bundle_version: string;
  objectives: Record<string, Direction>;
  weights: Record<string, number>;
  eligible_candidate_count: number;
  candidates: RankedCandidate[];
  [member: string]: unknown;
}

export class EngineError extends Error {
  constructor(
    public readonly code: string,
    message: string,
  ) {
    super(message);
    this.name = 'EngineError';
  }
}

/**
 * True for an EngineError, also one made by an earlier load of this module: the client outlives a
 * reload of the interface code on the same page, and so do the errors it raises.
 */
export function isEngineError(value: unknown): value is EngineError {
  return (
    value instanceof EngineError ||
    (value instanceof Error &&
      value.name === 'EngineError' &&
      typeof (value as EngineError).code === 'string')
  );
}

/** Every unordered pair of `allPairsOf`, each id with every id after it, the earlier id as parent A. */
export interface AllPairsOf {
  readonly allPairsOf: readonly string[];
}

export function isAllPairsOf(value: unknown): value is AllPairsOf {
  return (
    typeof value === 'object' &&
    value !== null &&
    !Array.isArray(value) &&
    Array.isArray((value as AllPairsOf).allPairsOf)
  );
}

/** The one client of the engine process (kept on `globalThis.__tanduraClient`). */
export interface EngineClientApi {
  start(): Promise<EngineMetadata>;
  restart(): Promise<EngineMetadata>;
  stop(): Promise<void>;
  health(): Promise<EngineMetadata>;
  predict(parentA: string, parentB: string, traits?: TraitCode[]): Promise<PredictResult>;
  historical(parentA: string, parentB: string): Promise<HistoricalResult>;
  /** `pairs` either lists the pairs or stands for every unordered pair of a list of ids. */
  rank(
    pairs: [string, string][] | AllPairsOf,
    objectives: Record<string, Direction>,
    weights?: Record<string, number>,
    limit?: number,
  ): Promise<RankResult>;
}
