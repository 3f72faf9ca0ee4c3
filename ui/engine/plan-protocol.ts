// The checks a `plan` answer passes before the views show and save it.
import type { PlanResult } from './plan-types';
import { isPredictionEntry } from './protocol';

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const isFinite = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);
const isCount = (value: unknown): boolean => Number.isInteger(value) && (value as number) >= 0;
const isOptionalFinite = (value: unknown) => value === undefined || value === null || isFinite(value);

function isPlannedCross(cross: unknown): boolean {
  return (
    isRecord(cross) &&
    typeof cross.parent_a === 'string' &&
    typeof cross.parent_b === 'string' &&
    cross.parent_a !== cross.parent_b &&
    isFinite(cross.score) &&
    isFinite(cross.pair_kinship) &&
    typeof cross.included === 'boolean' &&
    (cross.index_progeny_sd === undefined ||
      cross.index_progeny_sd === null ||
      (isFinite(cross.index_progeny_sd) && cross.index_progeny_sd >= 0)) &&
    isRecord(cross.predictions) &&
    Object.values(cross.predictions).every(isPredictionEntry)
  );
}

/** Coancestry is a mean genomic kinship: finite, and below 0 only for lines less alike than two random ones. */
const isCoancestry = isFinite;

function isPlan(plan: unknown): boolean {
  if (!isRecord(plan) || !Array.isArray(plan.crosses) || !Array.isArray(plan.uses)) return false;
  const uses = plan.uses as unknown[];
  return (
    plan.crosses.every(isPlannedCross) &&
    isFinite(plan.gain) &&
    isCoancestry(plan.coancestry) &&
    isCount(plan.distinct_parents) &&
    uses.every((use) => isRecord(use) && typeof use.line_id === 'string' && isCount(use.uses)) &&
    isOptionalFinite(plan.bound) &&
    isOptionalFinite(plan.gap) &&
    typeof plan.method === 'string'
  );
}

function isFrontierPlan(point: unknown): boolean {
  return (
    isRecord(point) &&
    isFinite(point.gain) &&
    isCoancestry(point.coancestry) &&
    isCount(point.distinct_parents) &&
    isFinite(point.coancestry_weight) &&
    Array.isArray(point.crosses) &&
    point.crosses.every(isPlannedCross)
  );
}

/**
 * A `plan` answer the views can draw, list and save: a plan whose crosses each name two different parents
 * with finite figures, whose uses are whole counts, and a frontier of such plans.
 */
export function isPlanResult(result: unknown): result is PlanResult {
  return (
    isRecord(result) &&
    isPlan(result.plan) &&
    Array.isArray(result.frontier) &&
    result.frontier.every(isFrontierPlan) &&
    isCount(result.eligible_candidate_count)
  );
}
