// Breed Designer: rank every pair of an eligible parent pool against weighted objectives and save the best pairs.
import { Suspense, lazy, useRef, useState, type Ref } from 'react';
import { Loader2Icon } from 'lucide-react';
import { useTranslate } from '@/i18n/language';
import { formatCount } from '@/i18n/format';
import { useTraits } from '@/programme/trait-table-context';
import { useProgrammeIdentity } from '@/shell/use-programme-identity';
import { useViewState } from '@/shell/use-view-state';
import { noticeText } from '@/shell/notice';
import { AlertLine } from '../shared/AlertLine';
import type { ResultRow } from './breed-designer-logic';
import { BreedDesignerSidebar } from './BreedDesignerSidebar';
import { rankedExport } from './export/ranked-export';
import { ModeSwitch, type DesignerMode } from './plan/ModeSwitch';
import { PlanModeSteps } from './plan/PlanMode';
import { PlanResultsCard } from './plan/PlanResultsCard';
import { useCrossingPlan } from './plan/use-crossing-plan';
import { GenerationCard } from './GenerationCard';
import { PoolCard } from './PoolCard';
import { ResultTable } from './ResultTable';
import { StepCard } from './StepCard';
import { useBreedDesigner, type Results } from './use-breed-designer';
import { useRowSaves } from './use-row-saves';

const TradeOffScatter = lazy(() => import('./TradeOffScatter'));

const NO_ROWS: readonly ResultRow[] = [];

function ResultsCard({
  results,
  names,
  headingRef,
}: {
  results: Results | null;
  names: ReadonlyMap<string, string>;
  headingRef: Ref<HTMLDivElement>;
}) {
  const { t } = useTranslate();
  const programme = useProgrammeIdentity()?.name ?? '';
  const traits = useTraits();
  const saves = useRowSaves(results?.rows ?? NO_ROWS, results?.version ?? -1);
  // The pair picked on the plot, with a count so picking the same point again brings its row back to view.
  const [selected, setSelected] = useState<{ id: string; times: number } | null>(null);
  const select = (id: string) => setSelected((last) => ({ id, times: (last?.times ?? 0) + 1 }));
  return (
    <StepCard step={3} title={t('Candidate Results')} headingRef={headingRef}>
      {results ? (
        <>
          {results.rows.length > 0 && (
            // Holds the plot's own height while it loads, so the rows below (and a menu open on one)
            // do not jump when it arrives.
            <Suspense fallback={<div className="h-[382px]" />}>
              <TradeOffScatter rows={results.rows} saved={saves.savedRows} onSelect={select} />
            </Suspense>
          )}
          <ResultTable
            key={results.version}
            rows={results.rows}
            saves={saves}
            selected={selected}
            buildExport={() => rankedExport(results.rows, results.ranked, programme, names, traits)}
          />
        </>
      ) : (
        <p className="text-sm text-muted-foreground">{t('Generate candidate pairs to see results.')}</p>
      )}
    </StepCard>
  );
}

export function BreedDesignerView() {
  const { t, locale } = useTranslate();
  const designer = useBreedDesigner();
  const { loaded, loadError, results } = designer;
  const alert = loadError ? t(loadError) : designer.message && noticeText(designer.message, t);
  // "Generate" is disabled while it runs, which drops the focus; it goes on to what the run produced.
  const resultsHeading = useRef<HTMLDivElement>(null);
  const [mode, setMode] = useViewState<DesignerMode>('breed-designer/mode', 'ranked');
  const plan = useCrossingPlan(designer);
  const planHeading = useRef<HTMLDivElement>(null);

  return (
    <div className="@container mx-auto w-full max-w-[1208px]">
      <div className="grid gap-4 @[60rem]:grid-cols-[minmax(0,1fr)_280px]">
        <div className="flex min-w-0 flex-col gap-4">
          {alert && <AlertLine>{alert}</AlertLine>}
          {!loaded && !loadError && (
            <p role="status" className="flex items-center gap-2 text-sm text-muted-foreground">
              <Loader2Icon className="size-4 animate-spin" aria-hidden />
              {t('Loading analysis services and local data...')}
            </p>
          )}
          {results && (
            <p className="text-sm text-muted-foreground">
              <span className="font-semibold text-foreground tabular-nums">
                {formatCount(results.eligible, locale)}
              </span>{' '}
              {t('eligible pairs not yet crossed | best first')}
            </p>
          )}
          <ModeSwitch mode={mode} onMode={setMode} />
          <PoolCard designer={designer} />
          {mode === 'plan' ? (
            <PlanModeSteps designer={designer} plan={plan} resultsHeading={planHeading} />
          ) : (
            <GenerationCard designer={designer} onResults={() => resultsHeading.current?.focus()} />
          )}
        </div>

        <BreedDesignerSidebar
          pool={designer.pool}
          genotypeFilter={designer.filters.genotype}
          rowCount={results?.rows.length ?? 0}
          maxCandidates={designer.maxCandidates}
        />

        {/* The results take the full width: seven columns do not fit beside the sidebar. */}
        <div className="min-w-0 @[60rem]:col-span-2">
          {mode === 'ranked' ? (
            <ResultsCard results={results} names={designer.names} headingRef={resultsHeading} />
          ) : (
            <PlanResultsCard plan={plan} names={designer.names} headingRef={planHeading} />
          )}
        </div>
      </div>
    </div>
  );
}
