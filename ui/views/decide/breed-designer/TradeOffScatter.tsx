// The ranked pairs on two chosen axes, saved pairs marked (loaded on demand with the charts).
import { useMemo } from 'react';
import { useTranslate } from '@/i18n/language';
import { useFormat } from '@/i18n/use-format';
import { traitByCode, traitLabel } from '@/programme/traits';
import { useTraits } from '@/programme/trait-table-context';
import Scatter from '@/shell/charts/Scatter';
import { LabelledSelect } from '@/shell/ui/labelled-select';
import { useViewState } from '@/shell/use-view-state';
import type { ResultRow } from './breed-designer-logic';
import { axisValue, betterEnd, chosenAxes, tradeOffAxes, type TradeOffAxis } from './trade-off';

export default function TradeOffScatter({
  rows,
  saved,
  onSelect,
}: {
  rows: readonly ResultRow[];
  /** Ids of the rows whose pair is a candidate in the workspace. */
  saved: ReadonlySet<string>;
  /** A click on a point picks its pair's row in the result table. */
  onSelect: (candidateId: string) => void;
}) {
  const { t } = useTranslate();
  const format = useFormat();
  const traits = useTraits();
  const offered = useMemo(() => tradeOffAxes(rows, traits), [rows, traits]);
  const [chosen, setChosen] = useViewState<[TradeOffAxis, TradeOffAxis] | null>(
    'breed-designer/trade-off-axes',
    null,
  );
  const [xAxis, yAxis] = chosenAxes(offered, chosen);
  // Choosing the other axis's figure swaps the two, so the plot never shows one figure against itself.
  const choose = (which: 0 | 1, axis: TradeOffAxis) => {
    const next: [TradeOffAxis, TradeOffAxis] = [xAxis, yAxis];
    if (next[1 - which] === axis) next[1 - which] = next[which];
    next[which] = axis;
    setChosen(next);
  };
  const name = (axis: TradeOffAxis) => {
    if (axis === 'score') return t('Prioritization Score');
    const trait = traitByCode(traits, axis);
    return trait ? `${traitLabel(t, trait, 'name')} (${axis})` : axis;
  };
  const shown = (axis: TradeOffAxis, value: number) =>
    axis === 'score' ? format.score(value) : format.trait(axis, value);
  // A score tick is a round step: "3.2", never "3.2000".
  const tickShown = (axis: TradeOffAxis, value: number) =>
    axis === 'score' ? format.number(value) : format.trait(axis, value);

  const points = rows.map((row) => ({ x: axisValue(row, xAxis), y: axisValue(row, yAxis) }));
  const highlighted = useMemo(
    () => new Set(rows.flatMap((row, index) => (saved.has(row.candidateId) ? [index] : []))),
    [rows, saved],
  );
  const title = t('{y} against {x}', { x: name(xAxis), y: name(yAxis) });
  const better = { x: betterEnd(rows, xAxis, traits), y: betterEnd(rows, yAxis, traits) };
  const betterText = (axis: TradeOffAxis, end: 'higher' | 'lower' | null) =>
    end === 'higher'
      ? [t('{axis}: higher is better.', { axis: name(axis) })]
      : end === 'lower'
        ? [t('{axis}: lower is better.', { axis: name(axis) })]
        : [];
  // Said with the plot's name, for those who cannot see the arrows.
  const betterTexts = [...betterText(xAxis, better.x), ...betterText(yAxis, better.y)];
  const pairText = (row: ResultRow) => `${row.candidateId} · ${row.parentA} × ${row.parentB}`;

  const axisSelect = (which: 0 | 1, label: string) => (
    <LabelledSelect
      label={label}
      value={which === 0 ? xAxis : yAxis}
      options={offered.map((axis) => ({ value: axis, label: name(axis) }))}
      onValueChange={(axis: TradeOffAxis) => choose(which, axis)}
    />
  );

  return (
    <section aria-label={t('Trade-off of the ranked pairs')} className="flex flex-col gap-3">
      <div className="grid gap-3 sm:grid-cols-2">
        {axisSelect(0, t('Horizontal axis'))}
        {axisSelect(1, t('Vertical axis'))}
      </div>
      <p className="text-xs text-muted-foreground">
        {t('Saved pairs are marked in the accent colour.')}{' '}
        {t('Click a point to select its pair in the table.')}
      </p>
      <div className="max-w-xl">
        <Scatter
          points={points}
          highlighted={highlighted}
          better={better}
          onPointClick={(index) => onSelect(rows[index].candidateId)}
          texts={{
            title,
            description: [
              t('Use the arrow keys to read the points, and Enter to select a pair in the table.'),
              ...betterTexts,
            ].join(' '),
            better: t('better'),
            xLabel: name(xAxis),
            yLabel: name(yAxis),
            pointText: (point) => {
              const row = rows[points.indexOf(point)];
              return `${pairText(row)} · ${name(xAxis)} ${shown(xAxis, point.x)} · ${name(yAxis)} ${shown(yAxis, point.y)}`;
            },
            tick: (tick) => tickShown(xAxis, tick),
            yTick: (tick) => tickShown(yAxis, tick),
            table: {
              caption: title,
              columns: [t('Pair'), name(xAxis), name(yAxis), t('Saved')],
              // The pair names the point; the candidate ids stay the result table's.
              rows: rows.map((row, index) => [
                `${row.parentA} × ${row.parentB}`,
                shown(xAxis, points[index].x),
                shown(yAxis, points[index].y),
                saved.has(row.candidateId) ? t('Yes') : t('No'),
              ]),
            },
          }}
        />
      </div>
    </section>
  );
}
