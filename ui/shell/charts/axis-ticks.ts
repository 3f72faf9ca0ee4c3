// Which ticks an axis shows and how much room their labels take, so no two labels read alike and no title
// is drawn over them.
import { scaleLinear } from '@visx/scale';

/**
 * Nice-step ticks over the domain, at most `count` of them, whose labels all differ at the shown precision.
 * A figure shown to one decimal cannot tell 6.45 from 6.5, so a step finer than the precision is dropped for a
 * coarser one rather than printing the same label twice.
 */
export function distinctTicks(
  domain: readonly [number, number],
  count: number,
  label: (value: number) => string,
): number[] {
  const scale = scaleLinear({ domain: [domain[0], domain[1]] });
  for (let wanted = Math.max(1, Math.floor(count)); wanted >= 1; wanted -= 1) {
    const values = scale.ticks(wanted);
    if (new Set(values.map(label)).size === values.length) return values;
  }
  // Every step repeats a label (a domain narrower than the precision): one tick says the whole range.
  return [(domain[0] + domain[1]) / 2];
}

/** Average advance of a character of the tick font, in ems; generous so a budget never falls short. */
const CHARACTER_WIDTH_EM = 0.62;

/** The width the widest of the labels takes at the font size, estimated without a layout. */
export function labelWidth(labels: readonly string[], fontSize: number): number {
  const longest = labels.reduce((most, text) => Math.max(most, [...text].length), 0);
  return Math.ceil(longest * fontSize * CHARACTER_WIDTH_EM);
}
