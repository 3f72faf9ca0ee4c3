// Number formats of the decision views, always in the locale of the interface language.

const cache = new Map<string, Intl.NumberFormat>();

function formatter(locale: string, options: Intl.NumberFormatOptions): Intl.NumberFormat {
  const key = locale + JSON.stringify(options);
  let found = cache.get(key);
  if (!found) {
    found = new Intl.NumberFormat(locale, options);
    cache.set(key, found);
  }
  return found;
}

/** Digit grouping and at most three decimals: the estimate cells. */
export function formatEstimate(value: number, locale: string): string {
  return formatter(locale, { maximumFractionDigits: 3 }).format(value);
}

/** Exactly `digits` decimals: scores and the prediction lines of ranked pairs. */
export function formatFixed(value: number, digits: number, locale: string): string {
  return formatter(locale, { minimumFractionDigits: digits, maximumFractionDigits: digits }).format(value);
}

export function formatCount(value: number, locale: string): string {
  return formatter(locale, { maximumFractionDigits: 0 }).format(value);
}
