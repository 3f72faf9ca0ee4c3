// One strip per trait: both parents' values, the cross mean, the band its progeny spread over, and what the
// cross's recorded offspring showed.
import { AxisBottom } from '@visx/axis';
import { Group } from '@visx/group';
import { scaleLinear } from '@visx/scale';
import { AXIS_TICK_LABEL, CHART_COLOURS, ChartFrame, type DataTable } from './ChartFrame';
import { distinctTicks } from './axis-ticks';
import { useChartKeyboard } from './chart-keyboard';

const WIDTH = 560;
const ROW_HEIGHT = 56;
const MARGIN = { top: 8, right: 16, bottom: 4, left: 56 };

export interface CrossStrip {
  label: string;
  parentA: number | null;
  parentB: number | null;
  mean: number | null;
  /** Where most of the cross's progeny fall, or null without a spread. */
  band: readonly [number, number] | null;
  /** The observed means of the cross's recorded offspring, if it has any. */
  observed?: readonly number[];
}

export interface CrossStripTexts {
  title: string;
  description: string;
  /** The strip in words, for the readout. */
  stripText: (index: number) => string;
  tick: (index: number, value: number) => string;
  table: DataTable;
}

function domainOf(strip: CrossStrip): [number, number] {
  const values = [
    strip.parentA,
    strip.parentB,
    strip.mean,
    ...(strip.band ?? []),
    ...(strip.observed ?? []),
  ].filter((value): value is number => value !== null && Number.isFinite(value));
  if (values.length === 0) return [0, 1];
  const low = Math.min(...values);
  const high = Math.max(...values);
  const pad = high > low ? (high - low) * 0.08 : Math.max(Math.abs(low) * 0.05, 1);
  return [low - pad, high + pad];
}

export default function CrossStrips({
  strips,
  texts,
}: {
  strips: readonly CrossStrip[];
  texts: CrossStripTexts;
}) {
  const keys = useChartKeyboard(strips.length);
  const innerWidth = WIDTH - MARGIN.left - MARGIN.right;
  const height = MARGIN.top + strips.length * ROW_HEIGHT + MARGIN.bottom;
  return (
    <ChartFrame
      title={texts.title}
      description={texts.description}
      width={WIDTH}
      height={height}
      readout={keys.active === null ? null : texts.stripText(keys.active)}
      table={texts.table}
      onKeyDown={keys.onKeyDown}
      onBlur={keys.onBlur}
    >
      {strips.map((strip, index) => {
        const x = scaleLinear({ domain: domainOf(strip), range: [0, innerWidth] });
        const active = keys.active === index;
        const parent = (value: number | null, name: string) =>
          value === null ? null : (
            <g transform={`translate(${x(value)}, 14)`} data-testid={`strip-parent-${name}`}>
              <circle r={4} fill={CHART_COLOURS.text} />
              <text y={-8} textAnchor="middle" {...AXIS_TICK_LABEL} fill={CHART_COLOURS.text}>
                {name}
              </text>
            </g>
          );
        return (
          <Group
            key={strip.label}
            top={MARGIN.top + index * ROW_HEIGHT}
            left={MARGIN.left}
            onPointerEnter={() => keys.setActive(index)}
            onPointerLeave={() => keys.setActive(null)}
          >
            <rect
              x={-MARGIN.left}
              y={-4}
              width={WIDTH}
              height={ROW_HEIGHT}
              fill={active ? CHART_COLOURS.grid : 'transparent'}
              opacity={0.35}
            />
            <text x={-MARGIN.left + 4} y={18} {...AXIS_TICK_LABEL} fill={CHART_COLOURS.text} fontWeight={600}>
              {strip.label}
            </text>
            <line x1={0} x2={innerWidth} y1={14} y2={14} stroke={CHART_COLOURS.grid} />
            {strip.band && (
              <rect
                data-testid="strip-band"
                x={x(strip.band[0])}
                y={8}
                width={Math.max(1, x(strip.band[1]) - x(strip.band[0]))}
                height={12}
                rx={3}
                fill={CHART_COLOURS.mark}
                opacity={0.22}
              />
            )}
            {strip.mean !== null && (
              <path
                data-testid="strip-mean"
                d="M0,-6 L6,0 L0,6 L-6,0 Z"
                transform={`translate(${x(strip.mean)}, 14)`}
                fill={CHART_COLOURS.mark}
              />
            )}
            {parent(strip.parentA, 'A')}
            {parent(strip.parentB, 'B')}
            {/* Over the parents' dots, so an offspring at a parent's value still shows as a ring. */}
            {strip.observed?.map((value, position) => (
              <circle
                key={position}
                data-testid="strip-observed"
                cx={x(value)}
                cy={14}
                r={4.5}
                fill="none"
                stroke={CHART_COLOURS.accent}
                strokeWidth={1.5}
              />
            ))}
            <AxisBottom
              top={24}
              scale={x}
              tickValues={distinctTicks(x.domain() as [number, number], 4, (value) =>
                texts.tick(index, value),
              )}
              hideAxisLine
              stroke={CHART_COLOURS.grid}
              tickStroke={CHART_COLOURS.grid}
              tickLength={3}
              tickFormat={(value) => texts.tick(index, Number(value))}
              tickLabelProps={() => ({ ...AXIS_TICK_LABEL, fontSize: 10, textAnchor: 'middle' as const })}
            />
          </Group>
        );
      })}
    </ChartFrame>
  );
}
