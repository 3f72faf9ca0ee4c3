// Whether usefulness orders a programme's own recorded families by their best progeny better than the predicted
// mean does: the families come from the reference pedigree, the predictions from the engine.
import type { Direction } from '@/engine/types';
import type { LineRecord } from '@/services/reference-types';
import type { TraitCode } from '@/programme/traits';
import { traitValue } from '@/services/line-trait-value';

/** A family counts for a trait with at least this many descendants that have a mean for it. */
export const MIN_DESCENDANTS = 5;
/** Below this many counted families a trait gets no verdict: a rank correlation of fewer says little. */
export const MIN_FAMILIES = 10;
/** The share of a family's descendants that makes its observed best (at least the best one). */
export const BEST_SHARE = 0.1;

/** One recorded cross and its descendants' observed means for one trait. */
export interface RecordedFamily {
  parents: [string, string];
  observed: number[];
}

/** What the engine predicts for a family's cross on one trait; `usefulness` looks towards `towards`. */
export interface FamilyPrediction {
  mean: number;
  usefulness: number;
  towards: Direction;
}

export interface UsefulnessVerdict {
  families: number;
  /** Rank correlation of the families' observed best with their predicted mean, and with their usefulness. */
  meanCorrelation: number;
  usefulnessCorrelation: number;
  /** True where usefulness orders the families no better than the mean. */
  noBetter: boolean;
}

/** The key of a cross, whichever parent comes first. */
export function crossKey(a: string, b: string): string {
  return a < b ? `${a}\u0000${b}` : `${b}\u0000${a}`;
}

/**
 * The recorded crosses of `code` whose two parents are both in `trained`, with at least MIN_DESCENDANTS
 * descendants that have a mean for the trait; in order of each cross's first descendant in the snapshot.
 */
export function recordedFamilies(
  lines: readonly LineRecord[],
  code: TraitCode,
  trained: ReadonlySet<string>,
): RecordedFamily[] {
  const families = new Map<string, RecordedFamily>();
  for (const line of lines) {
    const parents = [...new Set(line.knownParents ?? [])];
    if (parents.length !== 2 || !trained.has(parents[0]) || !trained.has(parents[1])) continue;
    const mean = traitValue(line, code);
    if (mean === null) continue;
    const key = crossKey(parents[0], parents[1]);
    const family = families.get(key) ?? { parents: [parents[0], parents[1]], observed: [] };
    family.observed.push(mean);
    families.set(key, family);
  }
  return [...families.values()].filter((family) => family.observed.length >= MIN_DESCENDANTS);
}

/** The mean of the best BEST_SHARE of the observed means (at least the best one), towards `better`. */
export function observedBest(observed: readonly number[], better: Direction): number {
  const sorted = [...observed].sort((x, y) => (better === 'maximize' ? y - x : x - y));
  const count = Math.max(1, Math.floor(sorted.length * BEST_SHARE));
  return sorted.slice(0, count).reduce((sum, value) => sum + value, 0) / count;
}

/** Ranks from 1, ties sharing their average rank. */
function ranks(values: readonly number[]): number[] {
  const order = values.map((value, index) => ({ value, index })).sort((x, y) => x.value - y.value);
  const out = new Array<number>(values.length);
  for (let start = 0; start < order.length;) {
    let end = start;
    while (end + 1 < order.length && order[end + 1].value === order[start].value) end += 1;
    for (let k = start; k <= end; k += 1) out[order[k].index] = (start + end) / 2 + 1;
    start = end + 1;
  }
  return out;
}

/** Spearman's rank correlation; 0 where either side does not vary. */
export function spearman(xs: readonly number[], ys: readonly number[]): number {
  const rx = ranks(xs);
  const ry = ranks(ys);
  const mean = (rx.length + 1) / 2;
  let sxy = 0;
  let sxx = 0;
  let syy = 0;
  for (let i = 0; i < rx.length; i += 1) {
    sxy += (rx[i] - mean) * (ry[i] - mean);
    sxx += (rx[i] - mean) ** 2;
    syy += (ry[i] - mean) ** 2;
  }
  return sxx > 0 && syy > 0 ? sxy / Math.sqrt(sxx * syy) : 0;
}

/** The usefulness towards `better`: the engine's own, or mirrored about the mean when it looked the other way. */
function usefulnessTowards(prediction: FamilyPrediction, better: Direction): number {
  return prediction.towards === better ? prediction.usefulness : 2 * prediction.mean - prediction.usefulness;
}

/**
 * The verdict for one trait over the families that have a prediction; null below MIN_FAMILIES. Both
 * correlations are taken with every figure turned so that larger is better.
 */
export function usefulnessVerdict(
  families: readonly RecordedFamily[],
  predictions: ReadonlyMap<string, FamilyPrediction>,
  better: Direction,
): UsefulnessVerdict | null {
  const sign = better === 'maximize' ? 1 : -1;
  const best: number[] = [];
  const means: number[] = [];
  const usefulness: number[] = [];
  for (const family of families) {
    const prediction = predictions.get(familyKey(family));
    if (!prediction) continue;
    best.push(sign * observedBest(family.observed, better));
    means.push(sign * prediction.mean);
    usefulness.push(sign * usefulnessTowards(prediction, better));
  }
  if (best.length < MIN_FAMILIES) return null;
  const meanCorrelation = spearman(best, means);
  const usefulnessCorrelation = spearman(best, usefulness);
  return {
    families: best.length,
    meanCorrelation,
    usefulnessCorrelation,
    noBetter: usefulnessCorrelation <= meanCorrelation,
  };
}

/** The key a family's prediction is kept under. */
export function familyKey(family: RecordedFamily): string {
  return crossKey(family.parents[0], family.parents[1]);
}
