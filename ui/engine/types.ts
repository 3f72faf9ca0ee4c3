// Engine protocol results and the error value every engine-link failure takes.

import type { Direction, EngineTraitEntry, TraitCode } from '@/programme/traits';
import type { PlanRequest, PlanResult } from './plan-types';
import type { LineBreedingValues } from './breeding-values';

export type { Direction, EngineTraitEntry };

/** Why the engine withholds a trait's progeny spread: `few_markers`, `short_map` or `spread_scale`, in words. */
export interface SpreadUnavailable {
  code: string;
  reason: string;
}

export interface PredictionEntry {
  value: number;
  units: string;
  /**
   * Predicted SD of the cross's progeny; absent in analyses saved before the engine gave it, null where the
   * markers cannot carry it (`spread_unavailable` says why).
   */
  progeny_sd?: number | null;
  /** Mean of the cross's best progeny (the selected fraction), looked for towards `usefulness_direction`. */
  usefulness?: number | null;
  usefulness_direction?: Direction;
  spread_unavailable?: SpreadUnavailable;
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
  /** Capabilities by code, for the modelled traits (a trait without a model may have none). */
  traits: Record<TraitCode, TraitCapabilities>;
  /** The programme's traits in its order; absent from an engine that predates tables (the sample's four). */
  trait_table?: EngineTraitEntry[];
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

export type RankCriterion = 'mean' | 'usefulness';

export interface RankResult {
  bundle_version: string;
  objectives: Record<string, Direction>;
  weights: Record<string, number>;
  criterion: RankCriterion;
  selected_fraction: number;
  max_uses_per_parent: number | null;
  eligible_candidate_count: number;
  candidates: RankedCandidate[];
  [member: string]: unknown;
}

/** Every unordered pair of the pool's lines, each line with every later one, the earlier as parent A. */
export interface PoolOf {
  readonly pool: readonly string[];
}

export function isPoolOf(value: unknown): value is PoolOf {
  return (
    typeof value === 'object' &&
    value !== null &&
    !Array.isArray(value) &&
    Array.isArray((value as PoolOf).pool)
  );
}

/** How the engine scores and picks the pairs; each member left out takes the engine's default. */
export interface RankOptions {
  criterion?: RankCriterion;
  /** The best fraction of progeny that usefulness looks at, in (0, 0.5]; 0.1 by default. */
  selectedFraction?: number;
  /** At most this many chosen pairs per parent; no cap when absent. */
  maxUsesPerParent?: number;
  /** False to rank recorded crosses too (to check the model on them); they are left out by default. */
  excludeHistorical?: boolean;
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

/** The one client of the engine process (kept on `globalThis.__tanduraClient`). */
export interface EngineClientApi {
  start(): Promise<EngineMetadata>;
  restart(): Promise<EngineMetadata>;
  stop(): Promise<void>;
  health(): Promise<EngineMetadata>;
  predict(parentA: string, parentB: string, traits?: TraitCode[]): Promise<PredictResult>;
  historical(parentA: string, parentB: string): Promise<HistoricalResult>;
  /** `pairs` either lists the pairs or names a pool, every unordered pair of its lines. */
  rank(
    pairs: [string, string][] | PoolOf,
    objectives: Record<string, Direction>,
    weights?: Record<string, number>,
    limit?: number,
    options?: RankOptions,
  ): Promise<RankResult>;
  /** A crossing plan and its frontier. */
  plan(request: PlanRequest): Promise<PlanResult>;
  /** The model's own value of each line per trait (every modelled one unless `traits` names some); absent
   * in clients that cannot ask for it. */
  breedingValues?(lineIds: readonly string[], traits?: readonly string[]): Promise<LineBreedingValues>;
}
