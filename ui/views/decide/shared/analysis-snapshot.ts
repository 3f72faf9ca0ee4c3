// Builds the frozen copy of an engine answer that a saved candidate carries.
import type { PredictResult, RankedCandidate, RankResult } from '@/engine/types';
import type { AnalysisSnapshot } from '@/services/candidate-types';

// A private copy, so nothing that later touches the engine's result object can alter a saved analysis.
function copy<T>(value: T): T {
  return structuredClone(value);
}

/**
 * The snapshot of one Cross Lab prediction: no objectives, weights or score. Whether the pair is a recorded
 * cross is the registry lookup's answer, the one the screen showed, not the prediction's own flag.
 */
export function crossLabSnapshot(result: PredictResult, isHistoricalPair: boolean): AnalysisSnapshot {
  return {
    bundleVersion: result.bundle_version,
    predictions: copy(result.predictions),
    isHistoricalPair,
  };
}

/** The snapshot of one ranked pair; ranked pairs are unrecorded crosses by the engine's contract. */
export function rankedSnapshot(result: RankResult, candidate: RankedCandidate): AnalysisSnapshot {
  return {
    bundleVersion: result.bundle_version,
    predictions: copy(candidate.predictions),
    objectives: copy(result.objectives),
    weights: copy(result.weights),
    applicationScore: candidate.application_prioritization_score,
    isHistoricalPair: false,
  };
}
