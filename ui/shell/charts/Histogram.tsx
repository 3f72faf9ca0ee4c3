// A distribution as bars, with one value marked: where a line sits among all lines.
import { AxisBottom } from '@visx/axis';
import { Group } from '@visx/group';
import { scaleLinear } from '@visx/scale';
import { AXIS_TICK_LABEL, CHART_COLOURS, ChartFrame, type DataTable } from './ChartFrame';
import { distinctTicks } from './axis-ticks';
import { useChartKeyboard } from './chart-keyboard';
import { binOf, type Bin } from './histogram-bins';

const WIDTH = 380;
const HEIGHT = 104;
const MARGIN = { top: 14, right: 8, bottom: 22, left: 8 };

export interface HistogramTexts {
  title: string;
  description: string;
  /** "8,000–8,500: 312 lines" for a bin. */
  binText: (bin: Bin) => string;
  markText: string | null;
  table: DataTable;
  tick: (value: number) => string;
}

export default function Histogram({
  bins,
  marked,
  texts,
}: {
  bins: readonly Bin[];
  marked: number | null;
  texts: HistogramTexts;
}) {
  const keys = useChartKeyboard(bins.length);
  const innerWidth = WIDTH - MARGIN.left - MARGIN.right;
  const innerHeight = HEIGHT - MARGIN.top - MARGIN.bottom;
  const first = bins[0]?.from ?? 0;
  const last = bins[bins.length - 1]?.to ?? 1;
  const x = scaleLinear({ domain: [first, last === first ? first + 1 : last], range: [0, innerWidth] });
  const top = Math.max(1, ...bins.map((bin) => bin.count));
  const y = scaleLinear({ domain: [0, top], range: [innerHeight, 0] });
  const markedBin = marked === null ? -1 : binOf(bins, marked);
  const readout =
    keys.active !== null ? texts.binText(bins[keys.active]) : markedBin >= 0 ? texts.markText : null;
  return (
    <ChartFrame
      title={texts.title}
      description={texts.description}
      width={WIDTH}
      height={HEIGHT}
      readout={readout}
      table={texts.table}
      onKeyDown={keys.onKeyDown}
      onBlur={keys.onBlur}
    >
      <Group left={MARGIN.left} top={MARGIN.top}>
        {bins.map((bin, i) => {
          const left = x(bin.from);
          const width = Math.max(1, x(bin.to) - left - 1);
          const barTop = y(bin.count);
          return (
            <rect
              key={i}
              x={left}
              y={barTop}
              width={width}
              height={innerHeight - barTop}
              rx={1}
              fill={i === markedBin ? CHART_COLOURS.mark : CHART_COLOURS.bar}
              opacity={keys.active === null || keys.active === i ? 1 : 0.55}
              onPointerEnter={() => keys.setActive(i)}
              onPointerLeave={() => keys.setActive(null)}
            />
          );
        })}
        {marked !== null && (
          <g data-testid="histogram-mark">
            <line
              x1={x(marked)}
              x2={x(marked)}
              y1={-6}
              y2={innerHeight}
              stroke={CHART_COLOURS.text}
              strokeWidth={1.5}
              strokeDasharray="3 2"
            />
            <circle cx={x(marked)} cy={-6} r={3} fill={CHART_COLOURS.text} />
          </g>
        )}
        <AxisBottom
          top={innerHeight}
          scale={x}
          tickValues={distinctTicks([first, last], 4, texts.tick)}
          stroke={CHART_COLOURS.grid}
          tickStroke={CHART_COLOURS.grid}
          tickFormat={(value) => texts.tick(Number(value))}
          tickLabelProps={() => ({ ...AXIS_TICK_LABEL, textAnchor: 'middle' as const })}
        />
      </Group>
    </ChartFrame>
  );
}
