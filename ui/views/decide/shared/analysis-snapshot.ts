// Builds the frozen copy of an engine answer that a saved candidate carries.
import type { EngineMetadata, PredictResult, RankedCandidate, RankResult } from '@/engine/types';
import type { Trait, TraitCode } from '@/programme/traits';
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

/** The modelled traits the engine can predict for this pair: those both parents were trained on. */
export function predictableTraits(
  metadata: EngineMetadata,
  parentA: string,
  parentB: string,
  traits: readonly Trait[],
): TraitCode[] {
  return traits.flatMap(({ code, modelled }) => {
    if (!modelled) return [];
    const trained = metadata.traits[code]?.training_parent_ids ?? [];
    return trained.includes(parentA) && trained.includes(parentB) ? [code] : [];
  });
}

/**
 * A ranked snapshot completed with the pair's own prediction of every other trait, so a saved candidate holds
 * flowering time and the rest even when only yield was weighted. The ranked traits keep the ranking's figures:
 * their usefulness looked at the fraction and direction the breeder ranked by.
 */
export function withEveryTrait(ranked: AnalysisSnapshot, predicted: PredictResult): AnalysisSnapshot {
  return {
    ...ranked,
    predictions: { ...copy(predicted.predictions), ...copy(ranked.predictions) },
  };
}
