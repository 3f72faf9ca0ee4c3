// Why the engine withholds a trait's progeny spread, read from a prediction entry or the trait table, and the
// interface's words for each reason (the engine's reason adds the figures, in English).
import type { PredictionEntry, SpreadUnavailable } from './types';

/** Why the engine gave no spread for this entry, or null when it gave one (or the entry predates it). */
export function spreadWithheld(
  entry: Partial<PredictionEntry> | { spread_unavailable?: unknown } | undefined,
): SpreadUnavailable | null {
  const withheld = entry?.spread_unavailable as Partial<SpreadUnavailable> | undefined;
  return withheld && typeof withheld.code === 'string' && typeof withheld.reason === 'string'
    ? { code: withheld.code, reason: withheld.reason }
    : null;
}

/** The interface's own words for each reason the engine gives; the engine's reason adds the figures. */
export const SPREAD_UNAVAILABLE_TEXTS: Readonly<Record<string, string>> = {
  few_markers: 'Too few markers on a chromosome to predict the progeny spread.',
  short_map: 'The markers cover too little of the genome to predict the progeny spread.',
  spread_scale: 'The marker effects carry too little of the genetic variance to predict the progeny spread.',
};
export const SPREAD_UNAVAILABLE_FALLBACK = 'The model cannot predict the progeny spread of this trait.';

export function spreadUnavailableText(withheld: SpreadUnavailable): string {
  return Object.hasOwn(SPREAD_UNAVAILABLE_TEXTS, withheld.code)
    ? SPREAD_UNAVAILABLE_TEXTS[withheld.code]
    : SPREAD_UNAVAILABLE_FALLBACK;
}
