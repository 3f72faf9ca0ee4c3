// Equal-width bins over round bounds, for the distribution plots.
import { scaleLinear } from '@visx/scale';

export interface Bin {
  from: number;
  to: number;
  count: number;
}

/** About `target` bins between round numbers covering every value; empty without values. */
export function histogramBins(values: readonly number[], target = 16): Bin[] {
  if (values.length === 0) return [];
  let min = Infinity;
  let max = -Infinity;
  for (const value of values) {
    if (value < min) min = value;
    if (value > max) max = value;
  }
  if (min === max) return [{ from: min, to: max, count: values.length }];
  const edges = scaleLinear({ domain: [min, max] })
    .nice(target)
    .ticks(target);
  if (edges[0] > min) edges.unshift(min);
  if (edges[edges.length - 1] < max) edges.push(max);
  const bins: Bin[] = edges.slice(0, -1).map((from, i) => ({ from, to: edges[i + 1], count: 0 }));
  const width = bins[0].to - bins[0].from;
  for (const value of values) {
    // The last bin is closed on both ends so the maximum lands in it.
    let i = Math.min(bins.length - 1, Math.floor((value - bins[0].from) / width));
    while (i > 0 && value < bins[i].from) i--;
    while (i < bins.length - 1 && value >= bins[i].to) i++;
    bins[i].count++;
  }
  return bins;
}

/** The bin a value falls in, or -1. */
export function binOf(bins: readonly Bin[], value: number): number {
  return bins.findIndex(
    (bin, i) => value >= bin.from && (value < bin.to || (i === bins.length - 1 && value <= bin.to)),
  );
}
