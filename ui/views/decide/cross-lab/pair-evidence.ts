// What the reference pedigree already holds for a pair: the lines it produced, their observed means, and how
// many of them fall inside the band the model predicts for the cross.
import { traitValue } from '@/services/line-trait-value';
import type { LineRecord } from '@/services/reference-types';
import type { Trait, TraitCode } from '@/programme/traits';

/** A line's recorded mean for a trait and the records behind it; null without a finite mean. */
export interface ObservedTrait {
  mean: number | null;
  records: number;
}

export function observedTrait(line: LineRecord, code: TraitCode): ObservedTrait {
  const mean = traitValue(line, code);
  if (mean === null) return { mean, records: 0 };
  const records = line.estimates.find((e) => e.trait === code)?.observationCount ?? 0;
  return { mean, records: Math.max(0, records) };
}

/**
 * Lines whose recorded parents are exactly the pair, in either order, in snapshot order. A line with a third
 * recorded parent, or with only one of the two, is no offspring of this cross.
 */
export function pairDescendants(lines: readonly LineRecord[], idA: string, idB: string): LineRecord[] {
  if (idA === idB) return [];
  return lines.filter((line) => {
    const parents = new Set(line.knownParents ?? []);
    return parents.size === 2 && parents.has(idA) && parents.has(idB);
  });
}

/** How many descendants with a mean for the trait fall inside the predicted band (its ends included). */
export interface BandTally {
  code: TraitCode;
  observed: number;
  inside: number;
}

export function bandTally(
  descendants: readonly LineRecord[],
  code: TraitCode,
  band: readonly [number, number],
): BandTally {
  let observed = 0;
  let inside = 0;
  for (const line of descendants) {
    const mean = traitValue(line, code);
    if (mean === null) continue;
    observed += 1;
    if (mean >= band[0] && mean <= band[1]) inside += 1;
  }
  return { code, observed, inside };
}

/** Each trait's tally, in the programme's order, for the traits with a band and at least one observed descendant. */
export function bandTallies(
  descendants: readonly LineRecord[],
  bands: Readonly<Partial<Record<TraitCode, readonly [number, number] | null>>>,
  traits: readonly Trait[],
): BandTally[] {
  const tallies: BandTally[] = [];
  for (const { code } of traits) {
    const band = bands[code];
    if (!band) continue;
    const tally = bandTally(descendants, code, band);
    if (tally.observed > 0) tallies.push(tally);
  }
  return tallies;
}
