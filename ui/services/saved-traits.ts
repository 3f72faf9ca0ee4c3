// Which traits saved analyses are shown with, and how their units read. A saved analysis keeps the codes it was
// made with, so it may name a trait the active programme lacks: that trait is shown by its code, as saved.
import { traitByCode, traitLabel, type Trait } from '@/programme/traits';
import type { AnalysisSnapshot } from './candidate-types';

/**
 * The codes to lay these analyses out by: the programme's modelled traits and any of its other traits an
 * analysis holds, in the programme's order, then every code the programme does not define, in the order the
 * analyses first name it.
 */
export function savedTraitCodes(
  traits: readonly Trait[],
  analyses: readonly (AnalysisSnapshot | null | undefined)[],
): string[] {
  const saved: string[] = [];
  for (const analysis of analyses) {
    // Stored analyses are JSON written by other versions or by hand.
    const predictions: unknown = analysis?.predictions;
    if (predictions === null || typeof predictions !== 'object' || Array.isArray(predictions)) continue;
    for (const code of Object.keys(predictions)) if (!saved.includes(code)) saved.push(code);
  }
  const known = traits.filter((trait) => trait.modelled || saved.includes(trait.code)).map((t) => t.code);
  return [...known, ...saved.filter((code) => traitByCode(traits, code) === undefined)];
}

/**
 * The units an answer gave for a trait, for display: through the catalogue only where they are the sample's own
 * unit for that trait; a programme's own units, and units saved for a trait the programme lacks, as written.
 */
export function unitText(
  t: (text: string) => string,
  traits: readonly Trait[],
  code: string,
  units: string,
): string {
  const trait = traitByCode(traits, code);
  return trait?.catalogued && trait.unit === units ? traitLabel(t, trait, 'unit') : units;
}
