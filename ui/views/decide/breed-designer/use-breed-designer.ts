// Breed Designer's state: the pool's inputs (kept across views), the eligible pool they give, and the ranking
// with its generations, so an answer to inputs since changed is dropped.
import { startTransition, useCallback, useMemo } from 'react';
import { rankParentPairs } from '@/engine/engine-client';
import { engineFailureText } from '@/engine/engine-error-text';
import { modelReadyIds } from '@/engine/model-ready';
import type { EngineClientApi, RankCriterion } from '@/engine/types';
import type { Notice } from '@/shell/notice';
import type { TraitCode } from '@/programme/traits';
import { useModelledTraits } from '@/programme/trait-table-context';
import { programmeHasYears, yearSpan } from '@/services/line-year';
import type { ReferenceService } from '@/services/reference-types';
import { useServices } from '@/shell/services-context';
import { useViewRef, useViewState } from '@/shell/use-view-state';
import { useViewData } from '@/shell/view-data-loader';
import { BREED_DESIGNER_POOL_IDS } from '../../shared/view-state-keys';
import {
  buildRankRequest,
  buildResultRows,
  computePool,
  rankOptions,
  trainingParents,
  validateGeneration,
  type PoolFilters,
  type Priorities,
  type Priority,
  type ResultRow,
  type Weights,
  selectedTraits,
} from './breed-designer-logic';
import { defaultBreedSettings, type BreedSettings } from './breed-settings';
import { rankedWith, type RankedWith } from './export/ranked-export';
import { useStoredBreedSettings } from './use-stored-breed-settings';

/** Asks the breeder about ranking on these traits; resolves whether to go on. */
export type RankingConfirm = (codes: readonly TraitCode[]) => Promise<boolean>;
const agreeAlways: RankingConfirm = () => Promise.resolve(true);

async function loadInputs(reference: ReferenceService, engine: EngineClientApi) {
  const lines = await reference.allLines();
  const metadata = await engine.start();
  return { lines, metadata };
}

export interface Results {
  rows: ResultRow[];
  eligible: number;
  /** Identifies one set of rows; the table is rebuilt whenever it changes. */
  version: number;
  /** The pasted list the pool was narrowed to when ranked. */
  pasted: readonly string[] | null;
  /** What the ranking was made with, for its exports. */
  ranked: RankedWith;
}

export function useBreedDesigner() {
  const { reference, engine } = useServices();
  const { data: inputs, error: loadError } = useViewData(
    () => loadInputs(reference, engine),
    [reference, engine],
  );
  // Kept in the view-state store: leaving for another view and coming back loses no input and no result, and
  // a ranking that finishes meanwhile is shown on return.
  const traits = useModelledTraits();
  const defaults = useMemo(() => defaultBreedSettings(traits), [traits]);
  const [filters, setFilters] = useViewState<PoolFilters>('breed-designer/filters', defaults.filters);
  const [weights, setWeights] = useViewState<Weights>('breed-designer/weights', defaults.weights);
  const [priorities, setPriorities] = useViewState<Priorities>(
    'breed-designer/priorities',
    defaults.priorities,
  );
  const [maxCandidates, setMaxCandidates] = useViewState(
    'breed-designer/max-candidates',
    defaults.maxCandidates,
  );
  const [criterion, setCriterion] = useViewState<RankCriterion>(
    'breed-designer/criterion',
    defaults.criterion,
  );
  const [parentCap, setParentCap] = useViewState('breed-designer/parent-cap', defaults.parentCap);
  const [pasted, setPasted] = useViewState<readonly string[] | null>(BREED_DESIGNER_POOL_IDS, null);
  // The list last removed, for Undo; a list handed over since replaces it.
  const [removedPasted, setRemovedPasted] = useViewState<readonly string[] | null>(
    'breed-designer/removed-pool-ids',
    null,
  );
  const [stored, setResults] = useViewState<Results | null>('breed-designer/results', null);
  const [busy, setBusy] = useViewState('breed-designer/busy', false);
  const [message, setMessage] = useViewState<Notice | null>('breed-designer/message', null);
  // Read after an await, so they live outside React state.
  const generation = useViewRef('breed-designer/generation', 0);
  const inFlight = useViewRef('breed-designer/in-flight', false);
  const versions = useViewRef('breed-designer/versions', 0);

  const parents = useMemo(() => (inputs ? trainingParents(inputs.metadata, traits) : null), [inputs, traits]);
  const names = useMemo(
    () => new Map<string, string>((inputs?.lines ?? []).map((line) => [line.id, line.name])),
    [inputs],
  );
  const modelReady = useMemo(() => (inputs ? modelReadyIds(inputs.metadata) : undefined), [inputs]);
  // Null when the programme keeps no years: then the pool offers no year bound.
  const years = useMemo(
    () => (inputs && programmeHasYears(inputs.lines) ? { span: yearSpan(inputs.lines) } : null),
    [inputs],
  );
  const pool = useMemo(
    () => (inputs && parents ? computePool(inputs.lines, parents, filters, weights, pasted, modelReady) : []),
    [inputs, parents, filters, weights, pasted, modelReady],
  );
  // A list pasted in Line Explorer since the ranking was made voids its results.
  const results = stored !== null && stored.pasted === pasted ? stored : null;

  /** Any input change voids a running ranking and hides results that no longer match the inputs. */
  const invalidate = () => {
    generation.current += 1;
    setResults(null);
  };
  /** A setter that voids the ranking when the value really changes. */
  const changing =
    <T>(current: T, set: (value: T) => void) =>
    (value: T) => {
      if (value === current) return;
      set(value);
      invalidate();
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
  const clearPasted = () => {
    setRemovedPasted(pasted);
    setPasted(null);
    invalidate();
  };
  const undoClearPasted = () => {
    if (removedPasted === null) return;
    setPasted(removedPasted);
    setRemovedPasted(null);
    invalidate();
  };
  const choosePriority = (code: TraitCode, value: Priority) => {
    setPriorities((current) => ({ ...current, [code]: value }));
    invalidate();
  };
  const chooseCriterion = (value: RankCriterion) => {
    setCriterion(value);
    invalidate();
  };
  const applySettings = (settings: BreedSettings) => {
    setFilters(settings.filters);
    setWeights(settings.weights);
    setPriorities(settings.priorities);
    setMaxCandidates(settings.maxCandidates);
    setCriterion(settings.criterion);
    setParentCap(settings.parentCap);
    invalidate();
  };
  useStoredBreedSettings(
    { filters, weights, priorities, maxCandidates, criterion, parentCap },
    applySettings,
    traits,
  );

  /**
   * Whether it ended with new results on screen. `confirm` is asked about the weighted traits only once the
   * inputs are valid, so the breeder never agrees to a ranking that is then refused.
   */
  async function generate(confirm: RankingConfirm = agreeAlways): Promise<boolean> {
    if (inFlight.current || !inputs) return false;
    const problem = validateGeneration(weights, priorities, pool.length, traits);
    if (problem !== null) {
      setMessage(problem);
      return false;
    }
    setMessage(null);
    if (!(await confirm(selectedTraits(weights)))) return false;
    inFlight.current = true;
    setBusy(true);
    setMessage(null);
    const mine = generation.current;
    const rankedPasted = pasted;
    const request = buildRankRequest(weights, priorities, maxCandidates, traits);
    const ids = pool.map((line) => line.id);
    try {
      const result = await rankParentPairs(
        engine,
        ids,
        request.objectives,
        request.weights,
        request.limit,
        rankOptions(criterion, parentCap),
      );
      if (generation.current !== mine) return false;
      const rows = buildResultRows(result);
      versions.current += 1;
      const version = versions.current;
      // Up to 500 rows: let React render them in slices rather than in one long task.
      startTransition(() =>
        setResults({
          rows,
          eligible: result.eligible_candidate_count,
          version,
          pasted: rankedPasted,
          ranked: rankedWith(ids, request.limit, result),
        }),
      );
      return true;
    } catch (failure) {
      setMessage(engineFailureText(failure, traits));
      return false;
    } finally {
      inFlight.current = false;
      setBusy(false);
    }
  }

  /** Another pool built with the same tools and the same weighted traits (a plan's male pool). */
  const poolOf = useCallback(
    (own: PoolFilters, ownPasted: readonly string[] | null) =>
      inputs && parents ? computePool(inputs.lines, parents, own, weights, ownPasted, modelReady) : [],
    [inputs, parents, weights, modelReady],
  );

  return {
    loaded: inputs !== undefined,
    /** The programme's modelled traits, which the weights and directions are for. */
    traits,
    poolOf,
    years,
    /** Each line's name by its id, for the files that name the parents. */
    names,
    loadError,
    filters,
    weights,
    priorities,
    maxCandidates,
    criterion,
    parentCap,
    pasted,
    /** Whether a removed list can be brought back. */
    canUndoClearPasted: pasted === null && removedPasted !== null,
    pool,
    results,
    busy,
    message,
    setFilter,
    setWeight,
    clearPasted,
    undoClearPasted,
    choosePriority,
    chooseCriterion,
    resetToDefaults: () => applySettings(defaults),
    setMaxCandidates: changing(maxCandidates, setMaxCandidates),
    setParentCap: changing(parentCap, setParentCap),
    generate,
  };
}

export type BreedDesigner = ReturnType<typeof useBreedDesigner>;
