// Points on two axes, optionally over the line where both are equal: how closely one figure follows another.
import { AxisBottom, AxisLeft } from '@visx/axis';
import { Group } from '@visx/group';
import { scaleLinear } from '@visx/scale';
import { useMemo } from 'react';
import { AXIS_TICK_LABEL, CHART_COLOURS, ChartFrame, type DataTable } from './ChartFrame';
import { axisLayout, TICK_LENGTH, TITLE_GAP } from './axis-layout';
import { distinctTicks } from './axis-ticks';
import { useChartKeyboard } from './chart-keyboard';

const WIDTH = 360;
const HEIGHT = 264;
const TICK_COUNT = 4;
const FONT = AXIS_TICK_LABEL.fontSize;

export type BetterEnd = 'higher' | 'lower' | null;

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
  /** Written beside the arrow at the end of an axis its better values lie towards. */
  better?: string;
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
  better,
  onPointClick,
}: {
  points: readonly ScatterPoint[];
  texts: ScatterTexts;
  /** Both axes on one scale with the line x = y drawn: for a prediction against what was observed. */
  diagonal?: boolean;
  /** Indices of points drawn larger, in the accent colour and over the others. */
  highlighted?: ReadonlySet<number>;
  /** Which end of each axis holds the better values, marked with an arrow. */
  better?: { x: BetterEnd; y: BetterEnd };
  /** A click on a point, or Enter on the one read from the keyboard. */
  onPointClick?: (index: number) => void;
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
  const keys = useChartKeyboard(order.length, onPointClick && ((step) => onPointClick(order[step])));
  const { xDomain, yDomain } = useMemo(() => {
    const xs = points.map((point) => point.x);
    const ys = points.map((point) => point.y);
    if (!diagonal) return { xDomain: paddedDomain(xs), yDomain: paddedDomain(ys) };
    const both = paddedDomain([...xs, ...ys]);
    return { xDomain: both, yDomain: both };
  }, [points, diagonal]);
  const xTick = texts.tick;
  const yTick = texts.yTick ?? texts.tick;
  const xTicks = distinctTicks(xDomain, TICK_COUNT, xTick);
  const yTicks = distinctTicks(yDomain, TICK_COUNT, yTick);
  const { margin: MARGIN, yTitleOffset } = axisLayout(xTicks.map(xTick), yTicks.map(yTick), FONT);
  const innerWidth = WIDTH - MARGIN.left - MARGIN.right;
  const innerHeight = HEIGHT - MARGIN.top - MARGIN.bottom;
  const x = scaleLinear({ domain: xDomain, range: [0, innerWidth] });
  const y = scaleLinear({ domain: yDomain, range: [innerHeight, 0] });
  const active = keys.active === null ? null : order[keys.active];
  const activePoint = active === null ? null : points[active];
  const tickFormat = (value: unknown) => xTick(Number(value));
  const yTickFormat = (value: unknown) => yTick(Number(value));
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
              data-testid="scatter-point"
              cx={x(point.x)}
              cy={y(point.y)}
              r={2.5}
              fill={CHART_COLOURS.mark}
              fillOpacity={active === null ? 0.45 : 0.2}
              onPointerEnter={() => keys.setActive(place[index])}
              onPointerLeave={() => keys.setActive(null)}
              onClick={onPointClick && (() => onPointClick(index))}
              className={onPointClick && 'cursor-pointer'}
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
              onClick={onPointClick && (() => onPointClick(index))}
              className={onPointClick && 'cursor-pointer'}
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
        {better?.x && texts.better && (
          <text
            data-testid="scatter-better-x"
            x={better.x === 'higher' ? innerWidth - 2 : 2}
            y={innerHeight - 4}
            textAnchor={better.x === 'higher' ? 'end' : 'start'}
            {...AXIS_TICK_LABEL}
            fill={CHART_COLOURS.text}
          >
            {better.x === 'higher' ? `${texts.better} →` : `← ${texts.better}`}
          </text>
        )}
        {better?.y && texts.better && (
          <text
            data-testid="scatter-better-y"
            x={4}
            y={better.y === 'higher' ? FONT : innerHeight - 4 - FONT - 4}
            {...AXIS_TICK_LABEL}
            fill={CHART_COLOURS.text}
          >
            {better.y === 'higher' ? `↑ ${texts.better}` : `↓ ${texts.better}`}
          </text>
        )}
        <AxisBottom
          top={innerHeight}
          scale={x}
          tickValues={xTicks}
          tickLength={TICK_LENGTH}
          stroke={CHART_COLOURS.grid}
          tickStroke={CHART_COLOURS.grid}
          tickFormat={tickFormat}
          tickLabelProps={() => ({ ...AXIS_TICK_LABEL, textAnchor: 'middle' as const })}
          label={texts.xLabel}
          labelOffset={TITLE_GAP}
          labelClassName="chart-axis-title-x"
          tickClassName="chart-tick-x"
          labelProps={{
            ...AXIS_TICK_LABEL,
            fill: CHART_COLOURS.text,
            textAnchor: 'middle',
          }}
        />
        <AxisLeft
          scale={y}
          tickValues={yTicks}
          tickLength={TICK_LENGTH}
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
          labelOffset={yTitleOffset}
          labelClassName="chart-axis-title-y"
          tickClassName="chart-tick-y"
          labelProps={{
            ...AXIS_TICK_LABEL,
            fill: CHART_COLOURS.text,
            textAnchor: 'middle',
          }}
        />
      </Group>
    </ChartFrame>
  );
}
