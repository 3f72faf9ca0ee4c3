// Where a two-axis plot's titles go and the margins that hold them, from the tick labels it will draw.
import { labelWidth } from './axis-ticks';

export const TICK_LENGTH = 8;
/** Room between a tick label and the axis title beside or under it. */
export const TITLE_GAP = 4;
/** How far a line of the tick font reaches below its baseline. */
const DESCENT = 3;
/** Tick labels stand this far off the end of a vertical axis's ticks. */
const TICK_LABEL_GAP = 2;

export interface AxisLayout {
  margin: { top: number; right: number; bottom: number; left: number };
  /** From the vertical axis's ticks to the turned title's baseline. */
  yTitleOffset: number;
}

/**
 * The left margin budgets the widest vertical tick label so the turned title sits clear of it; the bottom one
 * holds a line of tick labels, the title and its descenders; the right one half the last horizontal label,
 * which is centred on the plot's edge.
 */
export function axisLayout(
  xLabels: readonly string[],
  yLabels: readonly string[],
  fontSize: number,
): AxisLayout {
  const yTitleOffset = TICK_LABEL_GAP + labelWidth(yLabels, fontSize) + TITLE_GAP + DESCENT;
  const halfXLabel = Math.ceil(labelWidth(xLabels.slice(-1), fontSize) / 2);
  return {
    margin: {
      top: 10,
      right: Math.max(12, halfXLabel + 2),
      bottom: TICK_LENGTH + fontSize + TITLE_GAP + fontSize + DESCENT + 3,
      left: TICK_LENGTH + yTitleOffset + fontSize + 4,
    },
    yTitleOffset,
  };
}
