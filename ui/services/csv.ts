// Comma-separated text as RFC 4180 writes it: a header row, CRLF line ends, and fields quoted only when
// they hold a comma, a quote or a line break. Numbers are written with a dot, never grouped.
export type CsvValue = string | number | boolean | null | undefined;

export const CSV_CONTENT_TYPE = 'text/csv;charset=utf-8';

/** A spreadsheet takes a cell starting with one of these for a formula (or, tab and CR, strips them first). */
const FORMULA_START = /^[=+\-@\t\r]/;

/**
 * One cell. Text that a spreadsheet would run as a formula (a line id "=HYPERLINK(…)", a note "+cmd|…") is
 * kept as text by a leading apostrophe. Numbers are ours and are written bare, so -3.2 stays a number.
 */
export function csvCell(value: CsvValue): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'number') return Number.isFinite(value) ? String(value) : '';
  const raw = String(value);
  const text = FORMULA_START.test(raw) ? `'${raw}` : raw;
  return /[",\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

/** The header and rows as one text; every row is written with the header's number of fields. */
export function toCsv(header: readonly string[], rows: readonly (readonly CsvValue[])[]): string {
  const width = header.length;
  const line = (values: readonly CsvValue[]) =>
    Array.from({ length: width }, (_, at) => csvCell(values[at])).join(',');
  return [line(header), ...rows.map(line)].map((text) => text + '\r\n').join('');
}
