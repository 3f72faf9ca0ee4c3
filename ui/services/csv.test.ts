// The CSV writer against a spreadsheet's reading: hostile text stays text, our numbers stay numbers, and a
// CSV parser reads every cell back as written.
import { parse } from 'csv-parse/sync';
import { describe, expect, it } from 'vitest';
import { toCsv, type CsvValue } from './csv';

const readBack = (header: string[], rows: CsvValue[][]) =>
  parse(toCsv(header, rows), { relax_column_count: false }) as string[][];

describe('CSV cells', () => {
  it.each([
    ['a formula', '=HYPERLINK("http://x.test/","click")', `'=HYPERLINK("http://x.test/","click")`],
    ['a DDE call', "+cmd|' /C calc'!A0", `'+cmd|' /C calc'!A0`],
    ['a leading minus in text', '-2+3', `'-2+3`],
    ['an at sign', '@SUM(A1:A9)', `'@SUM(A1:A9)`],
    ['a leading tab', '\t=1+1', `'\t=1+1`],
    ['a leading carriage return', '\r=1+1', `'\r=1+1`],
    ['a formula with a comma and a line break', '=A1,\nB2', `'=A1,\nB2`],
    ['text that only looks like a negative number', '-5', `'-5`],
    ['a sign inside the text', 'GID_1 = GID_2 + notes', 'GID_1 = GID_2 + notes'],
    ['quotes and commas', 'say "hi", then go', 'say "hi", then go'],
    ['an apostrophe already there', "'=kept", "'=kept"],
    ['empty text', '', ''],
  ])('keeps %s as text', (_name, value, expected) => {
    const [, [cell]] = readBack(['value'], [[value]]);
    expect(cell).toBe(expected);
  });

  it.each([
    [-3.2, '-3.2'],
    [-1e-7, '-1e-7'],
    [8512.5, '8512.5'],
    [0, '0'],
    [Number.NaN, ''],
    [Number.NEGATIVE_INFINITY, ''],
    [null, ''],
    [undefined, ''],
    [true, 'true'],
  ])('writes the value %s bare, as %j', (value, expected) => {
    const [, [cell]] = readBack(['value'], [[value]]);
    expect(cell).toBe(expected);
  });

  it('guards the header too, and gives every row the header width with CRLF line ends', () => {
    const text = toCsv(['=id', 'name'], [['-x'], ['a', 'b', 'dropped']]);
    expect(text).toBe(`'=id,name\r\n'-x,\r\na,b\r\n`);
  });
});
