// Numbers of saved analyses: fixed decimals or shortest form, in the interface locale, never digit-grouped.

const fixedFormats = new Map<string, Intl.NumberFormat>();
const separators = new Map<string, string>();

export function isFiniteNumber(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

/** Rounded to `digits` places with the locale's decimal mark and no grouping (4123.4567 → "4123,4567" in id-ID). */
export function fixedDecimals(value: number, digits: number, locale: string): string {
  const key = `${locale}|${digits}`;
  let format = fixedFormats.get(key);
  if (!format) {
    format = new Intl.NumberFormat(locale, {
      minimumFractionDigits: digits,
      maximumFractionDigits: digits,
      useGrouping: false,
    });
    fixedFormats.set(key, format);
  }
  return format.format(value);
}

function decimalMark(locale: string): string {
  let mark = separators.get(locale);
  if (mark === undefined) {
    mark =
      new Intl.NumberFormat(locale).formatToParts(1.5).find((part) => part.type === 'decimal')?.value ?? '.';
    separators.set(locale, mark);
  }
  return mark;
}

/** The shortest decimal that reads back as the same number (1, 0.5), with the locale's decimal mark. */
export function shortestDecimal(value: number, locale: string): string {
  return String(value).replace('.', decimalMark(locale));
}
