// A line's year (its first trial, or the cohort its records name) and the "from year" rule by which Line
// Explorer and Breed Designer's pool keep the newer lines.
import type { LineRecord } from './reference-types';

/** The line's year, or null when the programme keeps none for it. */
export function lineYear(line: LineRecord): number | null {
  const year = line.year;
  return typeof year === 'number' && Number.isInteger(year) ? year : null;
}

/** Whether the programme keeps years at all: its lines then carry a `year` member, null where unknown. */
export function programmeHasYears(lines: readonly LineRecord[]): boolean {
  return lines.some((line) => line.year !== undefined);
}

/** No bound keeps every line; with one, a line without a year is left out, as its age is unknown. */
export function isFromYear(line: LineRecord, first: number | null | undefined): boolean {
  if (first === null || first === undefined) return true;
  const year = lineYear(line);
  return year !== null && year >= first;
}

/** The earliest and latest year among the lines, or null when none has one. */
export function yearSpan(lines: readonly LineRecord[]): { first: number; last: number } | null {
  let first = Infinity;
  let last = -Infinity;
  for (const line of lines) {
    const year = lineYear(line);
    if (year === null) continue;
    if (year < first) first = year;
    if (year > last) last = year;
  }
  return first === Infinity ? null : { first, last };
}

/** A typed year: blank or anything but a whole number is no bound. */
export function yearFromInput(raw: string): number | null {
  const text = raw.trim();
  if (text === '') return null;
  const value = Number(text);
  return Number.isInteger(value) ? value : null;
}
