// Plan mode's state: its settings and male pool (kept across views), the plan the engine made with its
// frontier, which plan of it is shown, and the generations that drop an answer to inputs since changed.
import { startTransition, useMemo } from 'react';
import { isEngineError } from '@/engine/types';
import { engineFailureText } from '@/engine/engine-error-text';
import type { PlanResult } from '@/engine/plan-types';
import { useTranslate } from '@/i18n/language';
import { useServices } from '@/shell/services-context';
import { useKeptPerProgramme, type KeptInput } from '@/shell/use-kept-per-programme';
import { useViewRef, useViewState } from '@/shell/use-view-state';
import type { Notice } from '@/shell/notice';
import {
  INITIAL_FILTERS,
  selectedTraits,
  validateGeneration,
  type PoolFilters,
} from '../breed-designer-logic';
import type { BreedDesigner, RankingConfirm } from '../use-breed-designer';
import type { ExportPool } from '../export/export-settings';
import {
  buildPlanRequest,
  DEFAULT_PLAN_SETTINGS,
  planName,
  validatePlan,
  type PlanPoolsIds,
  type PlanSettings,
} from './plan-settings';
import { parsePlanSettings, planSettingsKey } from './kept-plan-settings';
import type { PlanAsked } from './plan-rows';

/** The plan's own first failing check as a message. */
function planProblem(settings: PlanSettings, pools: PlanPoolsIds): Notice | null {
  const text = validatePlan(settings, pools);
  return text === null ? null : { text };
}

const KEPT_PLAN_SETTINGS: KeptInput<PlanSettings> = {
  storageKey: planSettingsKey,
  parse: parsePlanSettings,
  loadedKey: 'breed-designer/plan/settings-owner',
};

/** The engine's usefulness looks at the best tenth of progeny unless asked otherwise. */
const DEFAULT_SELECTED_FRACTION = 0.1;

export interface PlanOutcome {
  answer: PlanResult;
  asked: PlanAsked;
  /** Identifies one answer; its rows' save states are kept under it. */
  version: number;
}

/** Which plan is on show: the one asked for, or a point of the frontier. */
export type ShownChoice = 'plan' | number;

/** Line ids as pasted: one per line, or separated by commas, semicolons, tabs or spaces; empty for none. */
export function idsFromText(text: string): readonly string[] | null {
  const ids = text.split(/[\s,;]+/).filter((id) => id !== '');
  return ids.length === 0 ? null : [...new Set(ids)];
}

export function useCrossingPlan(designer: BreedDesigner) {
  const { engine } = useServices();
  const { t } = useTranslate();
  const [settings, setSettings] = useViewState<PlanSettings>(
    'breed-designer/plan/settings',
    DEFAULT_PLAN_SETTINGS,
  );
  const [maleFilters, setMaleFilters] = useViewState<PoolFilters>(
    'breed-designer/plan/male-filters',
    INITIAL_FILTERS,
  );
  const [maleText, setMaleText] = useViewState('breed-designer/plan/male-ids', '');
  const [outcome, setOutcome] = useViewState<PlanOutcome | null>('breed-designer/plan/outcome', null);
  const [shown, setShown] = useViewState<ShownChoice>('breed-designer/plan/shown', 'plan');
  const [busy, setBusy] = useViewState('breed-designer/plan/busy', false);
  const [message, setMessage] = useViewState<Notice | null>('breed-designer/plan/message', null);
  useKeptPerProgramme(KEPT_PLAN_SETTINGS, settings, setSettings);
  const generation = useViewRef('breed-designer/plan/generation', 0);
  const versions = useViewRef('breed-designer/plan/versions', 0);

  const { poolOf } = designer;
  const malePasted = useMemo(() => idsFromText(maleText), [maleText]);
  const malePool = useMemo(() => poolOf(maleFilters, malePasted), [poolOf, maleFilters, malePasted]);

  const change = (patch: Partial<PlanSettings>) => {
    setSettings((current) => ({ ...current, ...patch }));
    generation.current += 1;
  };

  /** Whether it ended with a new plan on screen. `confirm` is asked only once the inputs are valid. */
  async function makePlan(confirm: RankingConfirm = () => Promise.resolve(true)): Promise<boolean> {
    if (busy) return false;
    const { weights, priorities, criterion, traits } = designer;
    const pools = { pool: designer.pool.map((line) => line.id), male: malePool.map((line) => line.id) };
    const problem =
      validateGeneration(weights, priorities, Number.POSITIVE_INFINITY, traits) ??
      planProblem(settings, pools);
    if (problem !== null) {
      setMessage(problem);
      return false;
    }
    setMessage(null);
    if (!(await confirm(selectedTraits(weights)))) return false;
    generation.current += 1;
    const mine = generation.current;
    setBusy(true);
    setMessage(null);
    try {
      const request = buildPlanRequest(settings, pools, weights, priorities, criterion, traits);
      const metadata = await engine.start();
      const answer = await engine.plan(request);
      if (generation.current !== mine) return false;
      const exportPools: ExportPool[] = settings.twoPools
        ? [
            { label: 'female pool', ids: pools.pool },
            { label: 'male pool', ids: pools.male },
          ]
        : [{ label: 'pool', ids: pools.pool }];
      const fraction = answer.selected_fraction;
      const asked: PlanAsked = {
        name: planName(settings, t),
        settings,
        pools: exportPools,
        model: answer.bundle_version ?? metadata.bundle_version,
        criterion: answer.criterion ?? criterion,
        selectedFraction: typeof fraction === 'number' ? fraction : DEFAULT_SELECTED_FRACTION,
        objectives: request.objectives,
        weights: request.weights,
      };
      versions.current += 1;
      const version = versions.current;
      startTransition(() => {
        setOutcome({ answer, asked, version });
        setShown('plan');
      });
      return true;
    } catch (failure) {
      if (generation.current !== mine) return false;
      setMessage(
        isEngineError(failure) && failure.code === 'PLAN_INFEASIBLE'
          ? { text: 'No plan meets these constraints. ', reason: { message: failure.message } }
          : engineFailureText(failure, designer.traits),
      );
      return false;
    } finally {
      setBusy(false);
    }
  }

  return {
    settings,
    change,
    maleFilters,
    setMaleFilter: (patch: Partial<PoolFilters>) => {
      setMaleFilters((current) => ({ ...current, ...patch }));
      generation.current += 1;
    },
    maleText,
    setMaleText: (text: string) => {
      setMaleText(text);
      generation.current += 1;
    },
    malePool,
    outcome,
    shown,
    show: setShown,
    busy,
    message,
    makePlan,
  };
}

export type CrossingPlanState = ReturnType<typeof useCrossingPlan>;
