import { describe, expect, it } from 'vitest';
import { distinctTicks, labelWidth } from './axis-ticks';

const fixed = (digits: number) => (value: number) => value.toFixed(digits);

describe('distinctTicks', () => {
  it.each([
    // A narrow range at one decimal: four ticks would step by 0.05 and print "6.5" twice.
    { domain: [6.42, 6.61], count: 4, digits: 1, expected: [6.5, 6.6] },
    { domain: [6.42, 6.61], count: 4, digits: 2, expected: [6.45, 6.5, 6.55, 6.6] },
    { domain: [0, 100], count: 4, digits: 0, expected: [0, 20, 40, 60, 80, 100] },
    { domain: [8012, 8388], count: 4, digits: 0, expected: [8100, 8200, 8300] },
    { domain: [1.2, 1.24], count: 4, digits: 1, expected: [1.2] },
    { domain: [-0.3, 0.3], count: 4, digits: 1, expected: [-0.2, 0, 0.2] },
  ])('$domain at $digits decimals', ({ domain, count, digits, expected }) => {
    const ticks = distinctTicks(domain as [number, number], count, fixed(digits));
    expect(ticks.map(fixed(digits))).toEqual(expected.map(fixed(digits)));
  });

  it('says a range narrower than the precision with one tick inside it', () => {
    const ticks = distinctTicks([6.51, 6.53], 4, fixed(0));
    expect(ticks).toHaveLength(1);
    expect(ticks[0]).toBeGreaterThanOrEqual(6.51);
    expect(ticks[0]).toBeLessThanOrEqual(6.53);
  });

  it('never returns two ticks with one label, over many ranges and precisions', () => {
    for (let low = 0; low < 10; low += 0.37)
      for (const span of [0.01, 0.08, 0.3, 2, 40])
        for (const digits of [0, 1, 2]) {
          const labels = distinctTicks([low, low + span], 4, fixed(digits)).map(fixed(digits));
          expect(new Set(labels).size).toBe(labels.length);
        }
  });
});

describe('labelWidth', () => {
  it('grows with the longest label and the font size', () => {
    expect(labelWidth([], 11)).toBe(0);
    expect(labelWidth(['1', '8,500.0'], 11)).toBe(labelWidth(['8,500.0'], 11));
    expect(labelWidth(['8,500.0'], 11)).toBeGreaterThan(labelWidth(['85'], 11));
    expect(labelWidth(['85'], 22)).toBe(2 * labelWidth(['85'], 11));
  });
});
