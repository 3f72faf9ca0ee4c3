import { describe, expect, it } from 'vitest';
import { axisLayout, TICK_LENGTH } from './axis-layout';
import { labelWidth } from './axis-ticks';

const FONT = 11;

describe('axisLayout', () => {
  it.each([
    { case: 'short scores', x: ['0.2', '0.4'], y: ['1', '2'] },
    { case: 'yield in thousands', x: ['8,000', '9,000'], y: ['8,000', '10,000'] },
    { case: 'four-place scores', x: ['0.9000', '1.0000'], y: ['3,6000', '4,0000'] },
  ])('keeps the titles clear of the tick labels: $case', ({ x, y }) => {
    const { margin, yTitleOffset } = axisLayout(x, y, FONT);
    const widest = labelWidth(y, FONT);
    // The turned title's descenders stop short of the widest label's left end...
    expect(yTitleOffset - 3).toBeGreaterThan(widest + 2);
    // ...and its ascenders stay inside the drawing.
    expect(margin.left).toBeGreaterThanOrEqual(TICK_LENGTH + yTitleOffset + FONT);
    // A line of tick labels and the title below it, with room for descenders.
    expect(margin.bottom).toBeGreaterThanOrEqual(TICK_LENGTH + 2 * FONT + 6);
    expect(margin.right).toBeGreaterThanOrEqual(labelWidth(x.slice(-1), FONT) / 2);
  });

  it('widens the left margin as the vertical labels grow', () => {
    const narrow = axisLayout(['1'], ['1'], FONT).margin.left;
    const wide = axisLayout(['1'], ['10,000'], FONT).margin.left;
    expect(wide - narrow).toBe(labelWidth(['10,000'], FONT) - labelWidth(['1'], FONT));
  });
});
