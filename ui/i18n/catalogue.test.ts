// The catalogue holds exactly the interface's keys, in order, each with its own Indonesian text.
import { describe, expect, it } from 'vitest';
import { catalogue } from './catalogue';
import expectedKeys from './catalogue-keys.json';

const placeholders = (text: string) => (text.match(/\{\w+\}/g) ?? []).sort();

describe('catalogue', () => {
  it('has every interface key exactly once, in catalogue order', () => {
    expect([...catalogue.keys()]).toEqual(expectedKeys);
  });

  it('keeps placeholders and trailing blanks of each English key in its translation', () => {
    for (const [english, indonesian] of catalogue) {
      expect(indonesian.length, english).toBeGreaterThan(0);
      expect(placeholders(indonesian), english).toEqual(placeholders(english));
      expect(indonesian.endsWith(' '), english).toBe(english.endsWith(' '));
    }
  });

  it.each([
    ['Grain Yield', 'Hasil Gabah'],
    ['Could not save candidate. ', 'Tidak dapat menyimpan kandidat. '],
    [
      'Local analysis timed out. Check the service or use the restart control.',
      'Waktu analisis lokal habis. Periksa layanan atau gunakan tombol mulai ulang.',
    ],
    ['A candidate named "{name}" already exists.', 'Kandidat dengan nama "{name}" sudah ada.'],
  ])('translates %j as given', (english, indonesian) => {
    expect(catalogue.get(english)).toBe(indonesian);
  });
});
