// The plans from gain only to diversity first, gain against group coancestry, the plan on show marked; a
// click on a point shows that plan (loaded on demand with the charts).
import { useTranslate } from '@/i18n/language';
import { useFormat } from '@/i18n/use-format';
import Scatter from '@/shell/charts/Scatter';
import type { PlanResult } from '@/engine/plan-types';
import type { ShownChoice } from './use-crossing-plan';

export default function FrontierPlot({
  answer,
  shown,
  onShow,
}: {
  answer: PlanResult;
  shown: ShownChoice;
  onShow: (choice: ShownChoice) => void;
}) {
  const { t } = useTranslate();
  const format = useFormat();
  // The frontier's plans, then the plan asked for, which may lie between them.
  const plans = [...answer.frontier, answer.plan];
  const asked = plans.length - 1;
  const points = plans.map((plan) => ({ x: plan.coancestry, y: plan.gain }));
  const marked = new Set([shown === 'plan' ? asked : shown]);
  const choiceOf = (index: number): ShownChoice => (index === asked ? 'plan' : index);
  const name = (index: number) =>
    index === asked ? t('The plan asked for') : t('Frontier plan {n}', { n: String(index + 1) });
  const title = t('Gain against group coancestry');
  return (
    <section aria-label={t('Frontier of crossing plans')} className="flex flex-col gap-2">
      <p className="text-xs text-muted-foreground">
        {t('The plan on show is marked in the accent colour.')} {t('Click a point to show that plan.')}
      </p>
      <div className="max-w-xl">
        <Scatter
          points={points}
          highlighted={marked}
          better={{ x: 'lower', y: 'higher' }}
          onPointClick={(index) => onShow(choiceOf(index))}
          texts={{
            title,
            description: [
              t('Use the arrow keys to read the plans, and Enter to show one.'),
              t('{axis}: lower is better.', { axis: t('Group coancestry') }),
              t('{axis}: higher is better.', { axis: t('Expected gain') }),
            ].join(' '),
            better: t('better'),
            xLabel: t('Group coancestry'),
            yLabel: t('Expected gain'),
            pointText: (point) => {
              const index = points.indexOf(point);
              return `${name(index)} · ${t('Expected gain')} ${format.score(point.y)} · ${t('Group coancestry')} ${format.score(point.x)} · ${t('{count} parents', { count: format.count(plans[index].distinct_parents) })}`;
            },
            // Ticks are round steps: "0.05", never "0.0500".
            tick: (tick) => format.number(tick),
            table: {
              caption: title,
              columns: [t('Plan'), t('Expected gain'), t('Group coancestry'), t('Distinct parents')],
              rows: plans.map((plan, index) => [
                name(index),
                format.score(plan.gain),
                format.score(plan.coancestry),
                format.count(plan.distinct_parents),
              ]),
            },
          }}
        />
      </div>
    </section>
  );
}
