// Cross Lab's pair and its analysis: the two slots (filled from the address too), the analysis state machine
// with its generations, so an answer for a pair no longer shown is dropped, and the lines it suggests.
import { useCallback, useLayoutEffect, useMemo } from 'react';
import { useLocation } from 'react-router';
import { engineFailureText } from '@/engine/engine-error-text';
import type { PredictResult } from '@/engine/types';
import type { LineRecord } from '@/services/reference-types';
import type { Trait } from '@/programme/traits';
import { useModelledTraits } from '@/programme/trait-table-context';
import type { Notice } from '@/shell/notice';
import { useServices } from '@/shell/services-context';
import { useModelReady } from '@/shell/use-model-ready';
import { useViewRef, useViewState } from '@/shell/use-view-state';
import { useViewData } from '@/shell/view-data-loader';
import { genotypeGap, indexLines, readyFirst, resolveLine, sameLineConflict } from './cross-lab-logic';
import { pairDescendants } from './pair-evidence';
import type { Estimates, Phase } from './EstimatesCard';

export const NO_ESTIMATES: Estimates = {};
const NO_LINES: readonly LineRecord[] = [];

function queryParam(search: string, name: string): string | null {
  return new URLSearchParams(search).get(name);
}

/** Each modelled trait's estimated value from an answer, null where it gives none. */
function estimatesOf(result: PredictResult, traits: readonly Trait[]): Estimates {
  const next: Estimates = {};
  for (const { code } of traits) {
    const value = result.predictions?.[code]?.value;
    next[code] = typeof value === 'number' ? value : null;
  }
  return next;
}

/** `onDropped` is told whenever the shown analysis is voided (another pair, a reset). */
export function useCrossLab(onDropped: () => void) {
  const location = useLocation();
  const { reference, engine } = useServices();
  const modelled = useModelledTraits();
  const { data, error: loadError } = useViewData(() => reference.allLines(), [reference]);
  const lines = data ?? NO_LINES;
  const index = useMemo(() => indexLines(lines), [lines]);
  const modelReady = useModelReady();
  const [readyOnly, setReadyOnly] = useViewState('cross-lab/ready-only', false);
  const suggested = useMemo(
    () =>
      readyOnly && modelReady
        ? lines.filter((line) => line.hasGenotype && modelReady.has(line.id))
        : readyFirst(lines, modelReady),
    [lines, readyOnly, modelReady],
  );

  // The pair and its last analysis live in the view-state store, so leaving Cross Lab loses neither; a
  // running analysis that ends meanwhile is shown on return.
  const [textA, setTextA] = useViewState('cross-lab/a', () => queryParam(location.search, 'a') ?? '');
  const [textB, setTextB] = useViewState('cross-lab/b', () => queryParam(location.search, 'b') ?? '');
  const [phase, setPhase] = useViewState<Phase>('cross-lab/phase', 'idle');
  const [estimates, setEstimates] = useViewState<Estimates>('cross-lab/estimates', NO_ESTIMATES);
  const [prediction, setPrediction] = useViewState<PredictResult | null>('cross-lab/prediction', null);
  const [historical, setHistorical] = useViewState<boolean | null>('cross-lab/historical', null);
  const [message, setMessage] = useViewState<Notice | null>('cross-lab/message', null);
  // Counters, not state: they must be read after an await without waiting for a render.
  const generation = useViewRef('cross-lab/generation', 0);
  const inFlight = useViewRef('cross-lab/in-flight', false);
  /**
   * The navigation last applied to the slots. Each click on a link is a new history entry with its own key, so
   * choosing the same line again fills the slot again; returning to the same entry keeps the breeder's edits.
   */
  const appliedNavigation = useViewRef<string | null>('cross-lab/applied-navigation', null);

  const lineA = resolveLine(textA, index);
  const lineB = resolveLine(textB, index);
  const conflict = sameLineConflict(textA, textB);
  const gap = genotypeGap(lineA, lineB);
  const bothResolved = lineA !== undefined && lineB !== undefined;
  const allowed = bothResolved && !conflict && gap === 'none' && phase !== 'analyzing';
  // What the pair already produced comes from the pedigree, so it is known before any analysis.
  const idA = lineA?.id;
  const idB = lineB?.id;
  const descendants = useMemo(
    () => (idA !== undefined && idB !== undefined && !conflict ? pairDescendants(lines, idA, idB) : null),
    [lines, idA, idB, conflict],
  );

  /** Voids any running analysis and forgets everything that belonged to the previous pair. */
  const invalidate = useCallback(() => {
    generation.current += 1;
    setPrediction(null);
    setHistorical(null);
    setPhase('idle');
    setEstimates(NO_ESTIMATES);
    onDropped();
  }, [generation, setPrediction, setHistorical, setPhase, setEstimates, onDropped]);

  // Before paint: the view is never shown, nor clickable, with the previous pair after an address named a new one.
  useLayoutEffect(() => {
    const navigation = location.key + location.search;
    if (appliedNavigation.current === navigation) return;
    appliedNavigation.current = navigation;
    const a = queryParam(location.search, 'a');
    const b = queryParam(location.search, 'b');
    // An address without parents (the sidebar link) changes nothing; one parent leaves the other slot alone.
    if (a === null && b === null) return;
    invalidate();
    if (a !== null) setTextA(a);
    if (b !== null) setTextB(b);
  }, [location.key, location.search, invalidate, appliedNavigation, setTextA, setTextB]);

  const editA = (text: string) => {
    setTextA(text);
    invalidate();
  };
  const editB = (text: string) => {
    setTextB(text);
    invalidate();
  };
  const swap = () => {
    setTextA(textB);
    setTextB(textA);
    invalidate();
  };
  const clear = () => {
    invalidate();
    setTextA('');
    setTextB('');
  };

  async function analyze() {
    if (!allowed || inFlight.current || !lineA || !lineB) return;
    inFlight.current = true;
    const mine = generation.current;
    const outdated = () => generation.current !== mine;
    setPhase('analyzing');
    setMessage(null);
    setPrediction(null);
    try {
      await engine.start();
      if (outdated()) return;
      const lookup = await engine.historical(lineA.id, lineB.id);
      if (outdated()) return;
      setHistorical(lookup.is_historical_pair);
      const result = await engine.predict(lineA.id, lineB.id);
      if (outdated()) return;
      setPrediction(result);
      setEstimates(estimatesOf(result, modelled));
      setPhase('done');
    } catch (failure) {
      if (outdated()) return;
      setMessage(engineFailureText(failure, modelled));
      setEstimates(NO_ESTIMATES);
      setPhase('error');
    } finally {
      inFlight.current = false;
    }
  }

  return {
    loadError,
    suggested,
    modelReady,
    readyOnly,
    setReadyOnly,
    textA,
    textB,
    lineA,
    lineB,
    conflict,
    gap,
    bothResolved,
    allowed,
    descendants,
    phase,
    estimates,
    prediction,
    historical,
    message,
    editA,
    editB,
    swap,
    clear,
    analyze,
  };
}

export type CrossLab = ReturnType<typeof useCrossLab>;
