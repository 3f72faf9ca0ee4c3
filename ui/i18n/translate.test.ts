// Translate: catalogue lookup for Bahasa Indonesia only, and single-pass placeholder filling.
import { translate } from './translate';
import { describe, expect, it } from 'vitest';

const catalogue = new Map([
  ['Saved candidate · {name}', 'Kandidat tersimpan · {name}'],
  ['Ready', 'Siap'],
  ['{covered} of {total} lines · {percent}%', '{covered} dari {total} galur · {percent}%'],
]);

describe('translate', () => {
  it.each([
    ['indonesian', 'Ready', undefined, 'Siap'],
    ['english', 'Ready', undefined, 'Ready'],
    ['indonesian', 'Not in the catalogue', undefined, 'Not in the catalogue'],
    [
      'indonesian',
      'Saved candidate · {name}',
      { name: 'IR64 × Nipponbare' },
      'Kandidat tersimpan · IR64 × Nipponbare',
    ],
    ['english', 'Saved candidate · {name}', { name: 'X' }, 'Saved candidate · X'],
    [
      'indonesian',
      '{covered} of {total} lines · {percent}%',
      { covered: 1200, total: 19000 },
      '1200 dari 19000 galur · {percent}%',
    ],
    ['english', 'Parent {slot}', {}, 'Parent {slot}'],
    ['english', 'A {x-y} and {a b} stay', { 'x-y': 1, 'a b': 2 }, 'A {x-y} and {a b} stay'],
  ] as const)('in %s shows %j as the expected text', (language, text, values, expected) => {
    expect(translate(catalogue, language, text, values)).toBe(expected);
  });

  it('inserts values unchanged, never expanding braces inside them', () => {
    const shown = translate(catalogue, 'indonesian', 'Saved candidate · {name}', {
      name: '{name} and {other}',
      other: 'X',
    });
    expect(shown).toBe('Kandidat tersimpan · {name} and {other}');
  });

  it('ignores inherited names when filling placeholders', () => {
    expect(translate(catalogue, 'english', 'Value {toString}', {})).toBe('Value {toString}');
  });

  it('does not translate the values it inserts', () => {
    expect(translate(catalogue, 'indonesian', 'Saved candidate · {name}', { name: 'Ready' })).toBe(
      'Kandidat tersimpan · Ready',
    );
  });
});
