// Which prediction entries the views can show: figures as the engine gives them, or a withheld spread with
// its reason, never a null without one.
import { describe, expect, it } from 'vitest';
import { isPredictionEntry } from './protocol';

const withheld = { code: 'short_map', reason: 'the markers span 150 cM on 1 chromosome' };
const entry = (members: Record<string, unknown>) => ({ value: 4.2, units: 'days', ...members });

describe('isPredictionEntry', () => {
  it.each([
    ['figures', entry({ progeny_sd: 1.5, usefulness: 1.6, usefulness_direction: 'minimize' }), true],
    ['a saved analysis from before the spread', entry({}), true],
    [
      'a withheld spread with its reason',
      entry({
        progeny_sd: null,
        usefulness: null,
        usefulness_direction: 'minimize',
        spread_unavailable: withheld,
      }),
      true,
    ],
    ['a null spread without a reason', entry({ progeny_sd: null, usefulness: null }), false],
    [
      'a reason beside figures',
      entry({ progeny_sd: 1.5, usefulness: 1.6, spread_unavailable: withheld }),
      false,
    ],
    [
      'a reason without words',
      entry({ progeny_sd: null, usefulness: null, spread_unavailable: { code: 'short_map' } }),
      false,
    ],
    ['a negative SD', entry({ progeny_sd: -1 }), false],
  ])('%s', (_case, value, accepted) => {
    expect(isPredictionEntry(value)).toBe(accepted);
  });
});
