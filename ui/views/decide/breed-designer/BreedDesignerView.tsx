// Breed Designer: rank every pair of an eligible parent pool against weighted objectives and save the best pairs.
import { Suspense, lazy, startTransition, useMemo, type ReactNode } from 'react';
import { Loader2Icon } from 'lucide-react';
import { rankParentPairs } from '@/engine/engine-client';
import type { EngineClientApi, RankCriterion } from '@/engine/types';
import { engineErrorText } from '@/engine/engine-error-text';
import { useTranslate } from '@/i18n/language';
import type { ReferenceService } from '@/services/reference-types';
import { useServices } from '@/shell/services-context';
import { Label } from '@/shell/ui/label';
import { LabelledSelect } from '@/shell/ui/labelled-select';
import { TRAIT_CODES, type TraitCode } from '@/programme/traits';
import { Button } from '@/shell/ui/button';
import { Card, CardContent, CardHeader, CardTitle } from '@/shell/ui/card';
import { SearchInput } from '@/shell/ui/input';
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '@/shell/ui/select';
import { useViewData } from '@/shell/view-data-loader';
import { modelReadyIds } from '@/engine/model-ready';
import { useViewRef, useViewState } from '@/shell/use-view-state';
import { AlertLine } from '../shared/AlertLine';
import { PastedListChip } from '../../shared/PastedListChip';
import { BREED_DESIGNER_POOL_IDS } from '../../shared/view-state-keys';
import { formatCount, formatNumber } from '@/i18n/format';
import {
  GENERATION_RULES,
  INITIAL_FILTERS,
  INITIAL_MAX_CANDIDATES,
  INITIAL_WEIGHTS,
  MAX_WEIGHT,
  NO_PARENT_CAP,
  buildRankRequest,
  buildResultRows,
  computePool,
  maxCandidatesFromInput,
  parentCapFromInput,
  rankOptions,
  trainingParents,
  validateGeneration,
  weightFromInput,
  type DtfPriority,
  type PoolFilters,
  type ResultRow,
  type Weights,
} from './breed-designer-logic';
import { BreedDesignerSidebar } from './BreedDesignerSidebar';
import { NumberField } from './NumberField';
import { ResultTable } from './ResultTable';
import { useRowSaves } from './use-row-saves';
import { RuleSwitch } from './RuleSwitch';

const TradeOffScatter = lazy(() => import('./TradeOffScatter'));

const NO_ROWS: readonly ResultRow[] = [];

async function loadInputs(reference: ReferenceService, engine: EngineClientApi) {
  const lines = await reference.allLines();
  const metadata = await engine.start();
  return { lines, metadata };
}

interface Results {
  rows: ResultRow[];
  eligible: number;
  /** Identifies one set of rows; the table is rebuilt whenever it changes. */
  version: number;
  /** The pasted list the pool was narrowed to when ranked. */
  pasted: readonly string[] | null;
}

function StepCard({ step, title, children }: { step: number; title: string; children: ReactNode }) {
  return (
    <Card size="sm">
      <CardHeader>
        <CardTitle className="flex items-center gap-2.5">
          <span
            aria-hidden
            className="inline-flex size-6 items-center justify-center rounded-full bg-primary text-xs font-semibold text-primary-foreground"
          >
            {step}
          </span>
          {title}
        </CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">{children}</CardContent>
    </Card>
  );
}

const FILTER_SELECTS: { key: 'genotype' | 'phenotype' | 'pedigree'; label: string; name: string }[] = [
  { key: 'genotype', label: 'Genotype', name: 'Genotype availability' },
  { key: 'phenotype', label: 'Phenotype', name: 'Phenotype availability' },
  { key: 'pedigree', label: 'Pedigree', name: 'Pedigree availability' },
];

export function BreedDesignerView() {
  const { t, locale } = useTranslate();
  const { reference, engine } = useServices();
  const { data: inputs, error: loadError } = useViewData(
    () => loadInputs(reference, engine),
    [reference, engine],
  );
  // Kept in the view-state store: leaving for another view and coming back loses no input and no result, and
  // a ranking that finishes meanwhile is shown on return.
  const [filters, setFilters] = useViewState<PoolFilters>('breed-designer/filters', INITIAL_FILTERS);
  const [weights, setWeights] = useViewState<Weights>('breed-designer/weights', INITIAL_WEIGHTS);
  const [dtfPriority, setDtfPriority] = useViewState<DtfPriority>('breed-designer/dtf-priority', '');
  const [maxCandidates, setMaxCandidates] = useViewState(
    'breed-designer/max-candidates',
    INITIAL_MAX_CANDIDATES,
  );
  const [criterion, setCriterion] = useViewState<RankCriterion>('breed-designer/criterion', 'mean');
  const [parentCap, setParentCap] = useViewState('breed-designer/parent-cap', NO_PARENT_CAP);
  const [pasted, setPasted] = useViewState<readonly string[] | null>(BREED_DESIGNER_POOL_IDS, null);
  const [stored, setResults] = useViewState<Results | null>('breed-designer/results', null);
  const [busy, setBusy] = useViewState('breed-designer/busy', false);
  const [message, setMessage] = useViewState<string | null>('breed-designer/message', null);
  // Read after an await, so they live outside React state.
  const generation = useViewRef('breed-designer/generation', 0);
  const inFlight = useViewRef('breed-designer/in-flight', false);
  const versions = useViewRef('breed-designer/versions', 0);

  const parents = useMemo(() => (inputs ? trainingParents(inputs.metadata) : null), [inputs]);
  const modelReady = useMemo(() => (inputs ? modelReadyIds(inputs.metadata) : undefined), [inputs]);
  const pool = useMemo(
    () => (inputs && parents ? computePool(inputs.lines, parents, filters, weights, pasted, modelReady) : []),
    [inputs, parents, filters, weights, pasted, modelReady],
  );
  // A list pasted in Line Explorer since the ranking was made voids its results.
  const results = stored !== null && stored.pasted === pasted ? stored : null;
  const saves = useRowSaves(results?.rows ?? NO_ROWS, results?.version ?? -1);

  /** Any input change voids a running ranking and hides results that no longer match the inputs. */
  const invalidate = () => {
    generation.current += 1;
    setResults(null);
  };
  const setFilter = (patch: Partial<PoolFilters>) => {
    setFilters((current) => ({ ...current, ...patch }));
    invalidate();
  };
  const setWeight = (code: TraitCode, value: number) => {
    if (weights[code] === value) return;
    setWeights((current) => ({ ...current, [code]: value }));
    invalidate();
  };

  async function generate() {
    if (inFlight.current || !inputs) return;
    const problem = validateGeneration(weights, dtfPriority, pool.length);
    if (problem !== null) {
      setMessage(problem);
      return;
    }
    inFlight.current = true;
    setBusy(true);
    setMessage(null);
    const mine = generation.current;
    const rankedPasted = pasted;
    const request = buildRankRequest(weights, dtfPriority, maxCandidates);
    try {
      const result = await rankParentPairs(
        engine,
        pool.map((line) => line.id),
        request.objectives,
        request.weights,
        request.limit,
        rankOptions(criterion, parentCap),
      );
      if (generation.current !== mine) return;
      const rows = buildResultRows(result);
      versions.current += 1;
      const version = versions.current;
      // Up to 500 rows: let React render them in slices rather than in one long task.
      startTransition(() =>
        setResults({ rows, eligible: result.eligible_candidate_count, version, pasted: rankedPasted }),
      );
    } catch (failure) {
      setMessage(engineErrorText(failure));
    } finally {
      inFlight.current = false;
      setBusy(false);
    }
  }

  const loaded = inputs !== undefined;
  const alert = loadError ?? message;

  return (
    <div className="@container mx-auto w-full max-w-[1208px]">
      <div className="grid gap-4 @[60rem]:grid-cols-[minmax(0,1fr)_280px]">
        <div className="flex min-w-0 flex-col gap-4">
          {alert && <AlertLine>{t(alert)}</AlertLine>}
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
              {t('eligible unrecorded pairs | authoritative ranking order')}
            </p>
          )}

          <StepCard step={1} title={t('Select Parent Pool')}>
            <SearchInput
              value={filters.search}
              placeholder={t('Search parent lines')}
              aria-label={t('Search parent lines')}
              onChange={(event) => setFilter({ search: event.target.value })}
            />
            <div className="flex flex-wrap gap-2">
              {FILTER_SELECTS.map(({ key, label, name }) => (
                <Select key={key} value={filters[key]} onValueChange={(value) => setFilter({ [key]: value })}>
                  <SelectTrigger aria-label={t(name)}>
                    <span className="text-muted-foreground">{t(label)}</span>
                    <SelectValue />
                  </SelectTrigger>
                  <SelectContent>
                    <SelectItem value="any">{t('Any')}</SelectItem>
                    <SelectItem value="yes">{t('Available')}</SelectItem>
                  </SelectContent>
                </Select>
              ))}
              <Select
                value={filters.modelReady}
                onValueChange={(value) => setFilter({ modelReady: value as PoolFilters['modelReady'] })}
              >
                <SelectTrigger
                  aria-label={t('Model-ready')}
                  title={t('Model-ready: genotyped and eligible for all four traits')}
                >
                  <span className="text-muted-foreground">{t('Model-ready')}</span>
                  <SelectValue />
                </SelectTrigger>
                <SelectContent>
                  <SelectItem value="any">{t('Any')}</SelectItem>
                  <SelectItem value="yes">{t('Yes')}</SelectItem>
                </SelectContent>
              </Select>
            </div>
            {pasted && (
              <PastedListChip
                count={pasted.length}
                onClear={() => {
                  setPasted(null);
                  invalidate();
                }}
              />
            )}
            <p className="text-sm">
              {t('Selected:')}{' '}
              <span className="font-semibold tabular-nums">{formatCount(pool.length, locale)}</span>{' '}
              {t('lines')}
            </p>
          </StepCard>

          <StepCard step={2} title={t('Configure Cross Generation')}>
            <div className="grid grid-cols-2 gap-3 sm:grid-cols-4">
              {TRAIT_CODES.map((code) => (
                <Label key={code}>
                  {code} {t('weight')}
                  <NumberField
                    value={weights[code]}
                    parse={weightFromInput}
                    onValue={(value) => setWeight(code, value)}
                    min={0}
                    max={MAX_WEIGHT}
                    step={0.1}
                    disabled={busy}
                  />
                </Label>
              ))}
            </div>
            <p className="-mt-2 text-xs text-muted-foreground">
              {t('Set a weight to 0 to omit a trait.')}{' '}
              {t('Each weight is at most {max}.', { max: formatNumber(MAX_WEIGHT, locale) })}
            </p>
            <div className="grid gap-3 sm:grid-cols-2">
              <LabelledSelect
                label={t('DTF priority')}
                value={dtfPriority}
                disabled={busy}
                placeholder={t('Select priority')}
                options={[
                  { value: 'minimize', label: t('Earlier flowering') },
                  { value: 'maximize', label: t('Later flowering') },
                ]}
                onValueChange={(value: DtfPriority) => {
                  setDtfPriority(value);
                  invalidate();
                }}
              />
              <Label>
                {t('Maximum candidate count')}
                <NumberField
                  value={maxCandidates}
                  parse={maxCandidatesFromInput}
                  onValue={(value) => {
                    if (value === maxCandidates) return;
                    setMaxCandidates(value);
                    invalidate();
                  }}
                  min={1}
                  max={500}
                />
              </Label>
            </div>
            <div className="grid gap-3 sm:grid-cols-2">
              <LabelledSelect
                label={t('Rank by')}
                value={criterion}
                disabled={busy}
                options={[
                  { value: 'mean', label: t('Predicted mean') },
                  { value: 'usefulness', label: t('Usefulness (best 10% of progeny)') },
                ]}
                onValueChange={(value: RankCriterion) => {
                  setCriterion(value);
                  invalidate();
                }}
              />
              <Label>
                {t('Use each parent at most N times')}
                <NumberField
                  value={parentCap}
                  parse={parentCapFromInput}
                  show={(value) => (value === NO_PARENT_CAP ? '' : String(value))}
                  onValue={(value) => {
                    if (value === parentCap) return;
                    setParentCap(value);
                    invalidate();
                  }}
                  min={1}
                  step={1}
                  placeholder={t('No limit')}
                  disabled={busy}
                />
              </Label>
            </div>
            <div className="flex flex-col gap-2 rounded-lg border border-border bg-panel p-3">
              <RuleSwitch
                label={t('Exclude self-crosses')}
                checked={GENERATION_RULES.excludeSelfCrosses}
                disabled
              />
              <RuleSwitch
                label={t('Exclude duplicate parent pairs')}
                checked={GENERATION_RULES.excludeDuplicatePairs}
                disabled
              />
              <RuleSwitch
                label={t('Exclude historically recorded crosses')}
                checked={GENERATION_RULES.excludeHistorical}
                disabled
              />
            </div>
            <Button className="w-fit" onClick={generate} disabled={busy || !loaded}>
              {busy && <Loader2Icon className="animate-spin" aria-hidden />}
              {busy ? t('Analyzing…') : t('Generate Candidate Pairs')}
            </Button>
          </StepCard>
        </div>

        <BreedDesignerSidebar
          pool={pool}
          genotypeFilter={filters.genotype}
          rowCount={results?.rows.length ?? 0}
          maxCandidates={maxCandidates}
        />

        {/* The results take the full width: seven columns do not fit beside the sidebar. */}
        <div className="min-w-0 @[60rem]:col-span-2">
          <StepCard step={3} title={t('Candidate Results')}>
            {results ? (
              <>
                {results.rows.length > 0 && (
                  // Holds the plot's own height while it loads, so the rows below (and a menu open on one)
                  // do not jump when it arrives.
                  <Suspense fallback={<div className="h-[382px]" />}>
                    <TradeOffScatter rows={results.rows} saved={saves.savedRows} />
                  </Suspense>
                )}
                <ResultTable key={results.version} rows={results.rows} saves={saves} />
              </>
            ) : (
              <p className="text-sm text-muted-foreground">{t('Generate candidate pairs to see results.')}</p>
            )}
          </StepCard>
        </div>
      </div>
    </div>
  );
}
