// What the decision views show of a rating's progeny spread: its usefulness and ± 2 SD band held within its scale.
// The engine's figures are the model's, on a linear scale that can pass a rating's bounds; only what is shown
// is held.

/** Progeny within two SDs of the cross mean: about 95% of them when the spread is normal. */
export const SPREAD_SDS = 2;

/** The part of a trait this needs: its kind and, for a rating, its bounds. */
export interface ScaledTrait {
  kind: 'continuous' | 'rating';
  scale?: { min: number; max: number };
}

export interface ShownValue {
  value: number;
  /** The model's own figure where it lay beyond the rating's scale and `value` is the bound. */
  beyond: number | null;
}

/** The value as shown: a rating's held at the nearer bound of its scale. */
export function withinScale(trait: ScaledTrait, value: number): ShownValue {
  if (trait.kind !== 'rating' || !trait.scale) return { value, beyond: null };
  const { min, max } = trait.scale;
  if (value < min) return { value: min, beyond: value };
  if (value > max) return { value: max, beyond: value };
  return { value, beyond: null };
}

/** Where about 95% of the progeny are expected, held within a rating's scale. */
export function progenyBand(trait: ScaledTrait, mean: number, sd: number): readonly [number, number] {
  return [
    withinScale(trait, mean - SPREAD_SDS * sd).value,
    withinScale(trait, mean + SPREAD_SDS * sd).value,
  ] as const;
}

/** A usefulness as the decision views show it: held within the scale of `code`'s trait, where it is a rating. */
export function shownUsefulness(
  traits: readonly (ScaledTrait & { code: string })[],
  code: string,
  value: number,
): number {
  const trait = traits.find((candidate) => candidate.code === code);
  return trait ? withinScale(trait, value).value : value;
}
