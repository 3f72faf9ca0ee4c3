// Plan mode's results: the frontier plot and the plan on show, with its table, its saving and its exports.
import { Suspense, lazy, useMemo, type Ref } from 'react';
import { useTranslate } from '@/i18n/language';
import { useFormat } from '@/i18n/use-format';
import { useTraits } from '@/programme/trait-table-context';
import { useProgrammeIdentity } from '@/shell/use-programme-identity';
import { StepCard } from '../StepCard';
import { useRowSaves } from '../use-row-saves';
import { planExport, planRows, shownOfFrontier, shownOfPlan } from './plan-rows';
import { PlanTable } from './PlanTable';
import type { CrossingPlanState } from './use-crossing-plan';

const FrontierPlot = lazy(() => import('./FrontierPlot'));

/** Each plan of one answer keeps its own save states. */
const PLANS_PER_ANSWER = 1000;

export function PlanResultsCard({
  plan,
  names,
  headingRef,
}: {
  plan: CrossingPlanState;
  names: ReadonlyMap<string, string>;
  headingRef: Ref<HTMLDivElement>;
}) {
  const { t } = useTranslate();
  const format = useFormat();
  const programme = useProgrammeIdentity()?.name ?? '';
  const traits = useTraits();
  const { outcome, shown: choice } = plan;
  const shown = useMemo(() => {
    if (!outcome) return null;
    const point = choice === 'plan' ? undefined : outcome.answer.frontier[choice];
    return point ? shownOfFrontier(point) : shownOfPlan(outcome.answer.plan);
  }, [outcome, choice]);
  const rows = useMemo(
    () => (outcome && shown ? planRows(shown.crosses, outcome.asked) : []),
    [outcome, shown],
  );
  const version = outcome ? outcome.version * PLANS_PER_ANSWER + (choice === 'plan' ? 0 : choice + 1) : -1;
  const name = outcome?.asked.name ?? '';
  const tags = useMemo(() => [name], [name]);
  const saves = useRowSaves(rows, version, { stateKey: 'breed-designer/plan/row-states', tags });

  return (
    <StepCard step={4} title={t('Crossing plan results')} headingRef={headingRef}>
      {outcome && shown ? (
        <>
          <p className="text-sm text-muted-foreground">
            {t('{name}: {count} eligible crosses considered.', {
              name,
              count: format.count(outcome.answer.eligible_candidate_count),
            })}{' '}
            {choice === 'plan'
              ? t('Showing the plan asked for.')
              : t('Showing frontier plan {n}.', { n: String(choice + 1) })}
          </p>
          {outcome.answer.frontier.length > 0 && (
            <Suspense fallback={<div className="h-[300px]" />}>
              <FrontierPlot answer={outcome.answer} shown={choice} onShow={plan.show} />
            </Suspense>
          )}
          <PlanTable
            plan={shown}
            rows={rows}
            name={name}
            saves={saves}
            buildExport={() => planExport(rows, shown, outcome.asked, programme, names, traits)}
          />
        </>
      ) : (
        <p className="text-sm text-muted-foreground">{t('Make a crossing plan to see it here.')}</p>
      )}
    </StepCard>
  );
}
