// The one place numbers and dates become text: each trait's decimals, and the language's marks and date form.
import { SCORE_DECIMALS, type Trait } from '@/programme/traits';
import type { NumberLocale } from './translate';

export const MISSING_VALUE = '—';

const numberFormats = new Map<string, Intl.NumberFormat>();
const dateFormats = new Map<string, Intl.DateTimeFormat>();

function numberFormat(locale: string, decimals: number | undefined, grouping: boolean): Intl.NumberFormat {
  const key = `${locale}|${decimals ?? ''}|${grouping}`;
  let found = numberFormats.get(key);
  if (!found) {
    found = new Intl.NumberFormat(locale, {
      ...(decimals === undefined
        ? { maximumFractionDigits: 3 }
        : { minimumFractionDigits: decimals, maximumFractionDigits: decimals }),
      useGrouping: grouping,
      // A value that rounds to zero is zero, never "-0.0".
      signDisplay: 'negative',
    });
    numberFormats.set(key, found);
  }
  return found;
}

export function isFiniteNumber(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

/**
 * A trait code's display decimals among `traits`; an unknown code (a stored analysis from elsewhere) takes the
 * widest of them.
 */
export function traitDecimals(code: string, traits: readonly Trait[]): number {
  return (
    traits.find((trait) => trait.code === code)?.decimals ?? Math.max(0, ...traits.map((t) => t.decimals))
  );
}

/**
 * A number in the locale's marks, "—" when missing. With `decimals`, exactly that many; without, up to three
 * (weights and other values the breeder typed).
 */
export function formatNumber(value: unknown, locale: NumberLocale, decimals?: number): string {
  return isFiniteNumber(value) ? numberFormat(locale, decimals, true).format(value) : MISSING_VALUE;
}

/**
 * A progeny SD with the trait's decimals, or as many more (up to three) as keep a spread above zero from reading
 * "0": a 1–9 score shown whole has spreads below one.
 */
export function formatSpread(value: unknown, locale: NumberLocale, decimals: number): string {
  if (!isFiniteNumber(value)) return MISSING_VALUE;
  let shown = decimals;
  while (shown < 3 && value > 0 && Math.round(value * 10 ** shown) === 0) shown += 1;
  return formatNumber(value, locale, shown);
}

/** A value of a trait (a line's mean, an estimate, a spread) with that trait's decimals among `traits`. */
export function formatTrait(
  code: string,
  value: unknown,
  locale: NumberLocale,
  traits: readonly Trait[],
): string {
  return formatNumber(value, locale, traitDecimals(code, traits));
}

export function formatScore(value: unknown, locale: NumberLocale): string {
  return formatNumber(value, locale, SCORE_DECIMALS);
}

export function formatCount(value: unknown, locale: NumberLocale): string {
  return formatNumber(value, locale, 0);
}

/** A file's size in bytes as megabytes with one decimal (the text carries the unit), or "—". */
export function formatMegabytes(bytes: unknown, locale: NumberLocale): string {
  return isFiniteNumber(bytes) ? formatNumber(bytes / 1_000_000, locale, 1) : MISSING_VALUE;
}

/** A share 0–100 with one decimal; the caller's text carries the % sign. */
export function formatPercent(value: unknown, locale: NumberLocale): string {
  return formatNumber(value, locale, 1);
}

function dateFormat(locale: string, withTime: boolean): Intl.DateTimeFormat {
  const key = `${locale}|${withTime}`;
  let found = dateFormats.get(key);
  if (!found) {
    // One date form per language, spelled out so day and month can never be confused.
    found = new Intl.DateTimeFormat(
      locale,
      withTime ? { dateStyle: 'medium', timeStyle: 'short' } : { dateStyle: 'medium' },
    );
    dateFormats.set(key, found);
  }
  return found;
}

function parsed(value: string | Date | null | undefined): Date | null {
  if (value === null || value === undefined || value === '') return null;
  if (value instanceof Date) return Number.isNaN(value.getTime()) ? null : value;
  // A bare day is that day wherever the breeder is; `new Date` would read it as UTC midnight and shift it.
  const day = /^(\d{4})-(\d{2})-(\d{2})$/.exec(value);
  const date = day ? new Date(Number(day[1]), Number(day[2]) - 1, Number(day[3])) : new Date(value);
  return Number.isNaN(date.getTime()) ? null : date;
}

export function formatDate(value: string | Date | null | undefined, locale: NumberLocale): string {
  const date = parsed(value);
  return date ? dateFormat(locale, false).format(date) : MISSING_VALUE;
}

export function formatDateTime(value: string | Date | null | undefined, locale: NumberLocale): string {
  const date = parsed(value);
  return date ? dateFormat(locale, true).format(date) : MISSING_VALUE;
}
