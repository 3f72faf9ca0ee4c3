// A rating's shown figures held within its scale, a continuous trait's as they are.
import { describe, expect, it } from 'vitest';
import { progenyBand, withinScale } from './spread-display';

const rating = { kind: 'rating' as const, scale: { min: 0, max: 9 } };
const continuous = { kind: 'continuous' as const };

describe('withinScale and progenyBand', () => {
  it.each([
    ['a rating below its floor', rating, -0.7, { value: 0, beyond: -0.7 }],
    ['a rating above its ceiling', rating, 9.4, { value: 9, beyond: 9.4 }],
    ['a rating inside its scale', rating, 3.2, { value: 3.2, beyond: null }],
    ['a rating at its floor', rating, 0, { value: 0, beyond: null }],
    ['a continuous trait below zero', continuous, -23.3, { value: -23.3, beyond: null }],
  ])('%s', (_case, trait, value, shown) => {
    expect(withinScale(trait, value)).toEqual(shown);
  });

  it('holds the band of a rating within its scale and leaves a continuous one whole', () => {
    expect(progenyBand(rating, 1.2, 1.1)).toEqual([0, 1.2 + 2.2]);
    expect(progenyBand(rating, 8.5, 0.5)).toEqual([7.5, 9]);
    expect(progenyBand(continuous, 81.3, 59.6)).toEqual([81.3 - 119.2, 81.3 + 119.2]);
  });
});
