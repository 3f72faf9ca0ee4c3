// A withheld spread read from an entry, and its words.
import { describe, expect, it } from 'vitest';
import { SPREAD_UNAVAILABLE_FALLBACK, spreadUnavailableText, spreadWithheld } from './spread-unavailable';

describe('spreadWithheld', () => {
  it('reads the reason the engine gives, and nothing from figures or an old analysis', () => {
    const withheld = { code: 'short_map', reason: 'the markers span 150 cM on 1 chromosome' };
    expect(spreadWithheld({ value: 1, units: 'days', spread_unavailable: withheld })).toEqual(withheld);
    expect(spreadWithheld({ value: 1, units: 'days', progeny_sd: 2 })).toBeNull();
    expect(spreadWithheld(undefined)).toBeNull();
  });

  it('words each code, and one it does not know', () => {
    expect(spreadUnavailableText({ code: 'few_markers', reason: '' })).toMatch(/Too few markers/);
    expect(spreadUnavailableText({ code: 'later', reason: '' })).toBe(SPREAD_UNAVAILABLE_FALLBACK);
  });
});
