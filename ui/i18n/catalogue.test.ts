// The catalogue: an entry for every text the sources translate, each keeping its key's placeholders and blanks.
import path from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import { translatedTexts, type TranslatedText } from '@/test-support/translated-texts';
import { catalogue } from './catalogue';

const placeholders = (text: string) => (text.match(/\{\w+\}/g) ?? []).sort();

/** Texts the interface writes the same in both languages. */
const SHOWN_AS_WRITTEN = new Set([
  // The unit of grain yield.
  'kg/ha',
  // Cross Lab's ranking badge for DTF, shown untranslated beside the translated "Maximize" and "Minimize".
  'Earlier / Later',
]);

describe('catalogue', () => {
  let found: TranslatedText[] = [];
  // Reading the whole interface with the type checker takes most of a minute on a busy machine.
  beforeAll(() => {
    found = translatedTexts(path.resolve(__dirname, '../..'));
  }, 300_000);

  it('has an entry for every text the sources pass to the translate call', () => {
    const missing = found.filter(({ text }) => !catalogue.has(text) && !SHOWN_AS_WRITTEN.has(text));
    expect(missing).toEqual([]);
  });

  it.each([
    ['a literal', 'Analyze Cross'],
    ['a literal with placeholders', 'Saved candidate · {name}'],
    ['a branch of a condition', 'Not crossed before in this programme'],
    ['a table read by property', 'Stem Rot'],
    ['a table read by key', 'Select two different parents.'],
    ['a component prop', 'Loading local pedigree…'],
    ['a function argument', 'Could not save notes. '],
    ['a template over literal types', 'Parent B'],
    ['a variant table', 'Save Cross Candidate'],
  ])('finds the texts that reach the translate call through %s', (_form, text) => {
    expect(found.map((entry) => entry.text)).toContain(text);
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

  it('holds each English key once', () => {
    const source = [...catalogue.keys()];
    expect(new Set(source).size).toBe(source.length);
  });
});
