// The engine's `plan` operation: a crossing plan of N crosses under parent, relatedness and diversity
// constraints, and the frontier of plans from gain only to diversity first.
import type { Direction, PredictionEntry, RankCriterion } from './types';

/** One pool crossed within itself, or a female pool crossed with a male pool. */
export type PlanPools =
  { pool: readonly string[] } | { femalePool: readonly string[]; malePool: readonly string[] };

export interface PlanRequest {
  pools: PlanPools;
  crosses: number;
  objectives: Readonly<Record<string, Direction>>;
  weights: Readonly<Record<string, number>>;
  criterion: RankCriterion;
  selectedFraction?: number;
  minUsesPerParent?: number;
  /** At most this many crosses per parent; absent for no cap beyond N. */
  maxUsesPerParent?: number;
  /** A cross whose parents' genomic kinship is above this is left out. */
  maxPairKinship?: number;
  /** The diversity target, one or the other: the plan's group coancestry at most a value, or a weight on it. */
  coancestryMax?: number;
  coancestryWeight?: number;
  include?: readonly (readonly [string, string])[];
  exclude?: readonly (readonly [string, string])[];
  excludeHistorical?: boolean;
  /** How many plans the frontier holds; 0 for none. */
  frontierPoints?: number;
}

export interface PlannedCross {
  parent_a: string;
  parent_b: string;
  score: number;
  /** σ_I, when the score is the usefulness of several traits. */
  index_progeny_sd?: number | null;
  predictions: Record<string, PredictionEntry>;
  pair_kinship: number;
  /** Asked for by the breeder ("must be in"), not chosen. */
  included: boolean;
  [member: string]: unknown;
}

export interface ParentUses {
  line_id: string;
  uses: number;
}

export interface CrossingPlan {
  crosses: PlannedCross[];
  /** The mean score of the crosses: the plan's expected index gain, in score units. */
  gain: number;
  /** Group coancestry: c′Kc with c_i = uses_i / 2N and K the genomic kinship. */
  coancestry: number;
  distinct_parents: number;
  uses: ParentUses[];
  /** The solver's bound on the gain at this coancestry, and the relative gap to it, where it has one. */
  bound?: number | null;
  gap?: number | null;
  /** How the plan was solved, in words. */
  method: string;
  /** Proven optimal: the search finished. */
  exact?: boolean;
  [member: string]: unknown;
}

/** A plan of the frontier: the plan's shape, with the weight on coancestry it was made with. */
export interface FrontierPlan extends Partial<CrossingPlan> {
  gain: number;
  coancestry: number;
  distinct_parents: number;
  coancestry_weight: number;
  crosses: PlannedCross[];
}

export interface PlanResult {
  bundle_version?: string;
  criterion?: RankCriterion;
  selected_fraction?: number;
  plan: CrossingPlan;
  frontier: FrontierPlan[];
  eligible_candidate_count: number;
  [member: string]: unknown;
}
