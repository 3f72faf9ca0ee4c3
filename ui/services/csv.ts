// Comma-separated text as RFC 4180 writes it: a header row, CRLF line ends, and fields quoted only when
// they hold a comma, a quote or a line break. Numbers are written with a dot, never grouped.
export type CsvValue = string | number | boolean | null | undefined;

export const CSV_CONTENT_TYPE = 'text/csv;charset=utf-8';

function field(value: CsvValue): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'number') return Number.isFinite(value) ? String(value) : '';
  const text = String(value);
  return /[",\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

/** The header and rows as one text; every row is written with the header's number of fields. */
export function toCsv(header: readonly string[], rows: readonly (readonly CsvValue[])[]): string {
  const width = header.length;
  const line = (values: readonly CsvValue[]) =>
    Array.from({ length: width }, (_, at) => field(values[at])).join(',');
  return [line(header), ...rows.map(line)].map((text) => text + '\r\n').join('');
}
