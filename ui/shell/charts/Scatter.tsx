// Points on two axes, optionally over the line where both are equal: how closely one figure follows another.
import { AxisBottom, AxisLeft } from '@visx/axis';
import { Group } from '@visx/group';
import { scaleLinear } from '@visx/scale';
import { useMemo } from 'react';
import { AXIS_TICK_LABEL, CHART_COLOURS, ChartFrame, type DataTable } from './ChartFrame';
import { useChartKeyboard } from './chart-keyboard';

const WIDTH = 360;
const HEIGHT = 264;
const MARGIN = { top: 10, right: 12, bottom: 40, left: 56 };

export interface ScatterPoint {
  x: number;
  y: number;
}

export interface ScatterTexts {
  title: string;
  /** How to use the keyboard on this chart. */
  description: string;
  xLabel: string;
  yLabel: string;
  /** The point in words, for the readout. */
  pointText: (point: ScatterPoint) => string;
  table: DataTable;
  tick: (value: number) => string;
  /** The vertical axis's ticks, when its figure is written differently from the horizontal one's. */
  yTick?: (value: number) => string;
}

/** A domain holding every value, widened a little so no point sits on an axis. */
function paddedDomain(values: readonly number[]): [number, number] {
  let low = Infinity;
  let high = -Infinity;
  for (const value of values) {
    if (value < low) low = value;
    if (value > high) high = value;
  }
  if (!Number.isFinite(low)) return [0, 1];
  const pad = high > low ? (high - low) * 0.04 : Math.max(Math.abs(low) * 0.04, 1);
  return [low - pad, high + pad];
}

export default function Scatter({
  points,
  texts,
  diagonal = false,
  highlighted,
}: {
  points: readonly ScatterPoint[];
  texts: ScatterTexts;
  /** Both axes on one scale with the line x = y drawn: for a prediction against what was observed. */
  diagonal?: boolean;
  /** Indices of points drawn larger, in the accent colour and over the others. */
  highlighted?: ReadonlySet<number>;
}) {
  // The keyboard walks the points from left to right.
  const { order, place } = useMemo(() => {
    const sorted = points
      .map((_, index) => index)
      .sort((a, b) => points[a].x - points[b].x || points[a].y - points[b].y);
    const at = new Array<number>(sorted.length);
    sorted.forEach((point, step) => (at[point] = step));
    return { order: sorted, place: at };
  }, [points]);
  const keys = useChartKeyboard(order.length);
  const innerWidth = WIDTH - MARGIN.left - MARGIN.right;
  const innerHeight = HEIGHT - MARGIN.top - MARGIN.bottom;
  const { xDomain, yDomain } = useMemo(() => {
    const xs = points.map((point) => point.x);
    const ys = points.map((point) => point.y);
    if (!diagonal) return { xDomain: paddedDomain(xs), yDomain: paddedDomain(ys) };
    const both = paddedDomain([...xs, ...ys]);
    return { xDomain: both, yDomain: both };
  }, [points, diagonal]);
  const x = scaleLinear({ domain: xDomain, range: [0, innerWidth] });
  const y = scaleLinear({ domain: yDomain, range: [innerHeight, 0] });
  const active = keys.active === null ? null : order[keys.active];
  const activePoint = active === null ? null : points[active];
  const tickFormat = (value: unknown) => texts.tick(Number(value));
  const yTickFormat = (value: unknown) => (texts.yTick ?? texts.tick)(Number(value));
  return (
    <ChartFrame
      title={texts.title}
      description={texts.description}
      width={WIDTH}
      height={HEIGHT}
      readout={activePoint ? texts.pointText(activePoint) : null}
      table={texts.table}
      onKeyDown={keys.onKeyDown}
      onBlur={keys.onBlur}
    >
      <Group left={MARGIN.left} top={MARGIN.top}>
        {diagonal && (
          <line
            data-testid="scatter-diagonal"
            x1={x(xDomain[0])}
            y1={y(xDomain[0])}
            x2={x(xDomain[1])}
            y2={y(xDomain[1])}
            stroke={CHART_COLOURS.axis}
            strokeWidth={1}
            strokeDasharray="4 3"
          />
        )}
        {points.map((point, index) =>
          highlighted?.has(index) ? null : (
            <circle
              key={index}
              cx={x(point.x)}
              cy={y(point.y)}
              r={2.5}
              fill={CHART_COLOURS.mark}
              fillOpacity={active === null ? 0.45 : 0.2}
              onPointerEnter={() => keys.setActive(place[index])}
              onPointerLeave={() => keys.setActive(null)}
            />
          ),
        )}
        {points.map((point, index) =>
          highlighted?.has(index) ? (
            <circle
              key={index}
              data-testid="scatter-highlighted"
              cx={x(point.x)}
              cy={y(point.y)}
              r={4}
              fill={CHART_COLOURS.accent}
              stroke={CHART_COLOURS.text}
              strokeWidth={1}
              onPointerEnter={() => keys.setActive(place[index])}
              onPointerLeave={() => keys.setActive(null)}
            />
          ) : null,
        )}
        {activePoint && (
          <circle
            data-testid="scatter-active"
            cx={x(activePoint.x)}
            cy={y(activePoint.y)}
            r={5}
            fill={CHART_COLOURS.mark}
            stroke={CHART_COLOURS.text}
            strokeWidth={1.5}
            pointerEvents="none"
          />
        )}
        <AxisBottom
          top={innerHeight}
          scale={x}
          numTicks={4}
          stroke={CHART_COLOURS.grid}
          tickStroke={CHART_COLOURS.grid}
          tickFormat={tickFormat}
          tickLabelProps={() => ({ ...AXIS_TICK_LABEL, textAnchor: 'middle' as const })}
          label={texts.xLabel}
          labelOffset={14}
          labelProps={{ ...AXIS_TICK_LABEL, fill: CHART_COLOURS.text, textAnchor: 'middle' }}
        />
        <AxisLeft
          scale={y}
          numTicks={4}
          stroke={CHART_COLOURS.grid}
          tickStroke={CHART_COLOURS.grid}
          tickFormat={yTickFormat}
          tickLabelProps={() => ({
            ...AXIS_TICK_LABEL,
            textAnchor: 'end' as const,
            dx: -2,
            dy: '0.33em',
          })}
          label={texts.yLabel}
          labelOffset={36}
          labelProps={{ ...AXIS_TICK_LABEL, fill: CHART_COLOURS.text, textAnchor: 'middle' }}
        />
      </Group>
    </ChartFrame>
  );
}
