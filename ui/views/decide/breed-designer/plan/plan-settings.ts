// A crossing plan's own settings (N, uses per parent, the kinship cap, the diversity target, the pools), their
// input rules, the checks before asking the engine, and the request.
import type { RankCriterion } from '@/engine/types';
import type { Translate } from '@/i18n/translate';
import type { PlanRequest } from '@/engine/plan-types';
import type { Trait } from '@/programme/traits';
import { buildRankRequest, type Priorities, type Weights } from '../breed-designer-logic';

export type DiversityTarget =
  | { kind: 'none' }
  /** The plan's group coancestry at most this. */
  | { kind: 'coancestry-max'; value: number }
  /** Gain less this weight times the coancestry, maximised. */
  | { kind: 'coancestry-weight'; value: number };

export interface PlanSettings {
  name: string;
  crosses: number;
  minUses: number;
  /** null: no cap beyond N. */
  maxUses: number | null;
  /** null: no cap on the two parents' kinship. */
  maxPairKinship: number | null;
  diversity: DiversityTarget;
  /** Crosses a female pool with a male pool, instead of the one pool within itself. */
  twoPools: boolean;
  /** Crosses that must be in the plan, and crosses to leave out, as typed: one per line. */
  include: string;
  exclude: string;
}

export const MAX_PLAN_CROSSES = 1000;
export const FRONTIER_POINTS = 10;

export const DEFAULT_PLAN_SETTINGS: PlanSettings = {
  name: '',
  crosses: 20,
  minUses: 0,
  maxUses: 2,
  maxPairKinship: null,
  diversity: { kind: 'none' },
  twoPools: false,
  include: '',
  exclude: '',
};

export type Pair = readonly [string, string];

/**
 * Crosses typed one per line as two line ids, female first, between them "×", "x", a comma, a semicolon or
 * spaces; the lines that are no pair come back as they were written.
 */
export function pairsFromText(text: string): { pairs: Pair[]; unreadable: string[] } {
  const pairs: Pair[] = [];
  const unreadable: string[] = [];
  for (const line of text.split(/\r?\n/)) {
    const written = line.trim();
    if (written === '') continue;
    const ids = written.split(/\s*[×,;]\s*|\s+x\s+|\s+/i).filter((id) => id !== '');
    if (ids.length === 2 && ids[0] !== ids[1]) pairs.push([ids[0], ids[1]]);
    else unreadable.push(written);
  }
  return { pairs, unreadable };
}

/** A whole count in [min, max]: emptied or unreadable gives `fallback`. */
export function countFromInput(raw: string, min: number, max: number, fallback: number): number {
  const value = Number(raw);
  if (raw.trim() === '' || !Number.isFinite(value)) return fallback;
  return Math.min(max, Math.max(min, Math.floor(value)));
}

/** A field that may be left empty for "no limit": null then, else a number in [min, max]. */
export function limitFromInput(raw: string, min: number, max: number): number | null {
  const value = Number(raw);
  if (raw.trim() === '' || !Number.isFinite(value)) return null;
  return Math.min(max, Math.max(min, value));
}

/** The plan's name as written, or one made of the day, in the interface language, when left empty. */
export function planName(settings: PlanSettings, t: Translate, now: Date = new Date()): string {
  const written = settings.name.trim();
  return written !== '' ? written : t('Crossing plan {date}', { date: now.toISOString().slice(0, 10) });
}

export interface PlanPoolsIds {
  /** The one pool, or the female pool with two. */
  pool: readonly string[];
  male: readonly string[];
}

/** The first check that fails, in the order the breeder must fix them, or null when the plan may be asked for. */
export function validatePlan(settings: PlanSettings, pools: PlanPoolsIds): string | null {
  if (settings.twoPools) {
    if (pools.pool.length === 0) return 'Select at least one female parent.';
    if (pools.male.length === 0) return 'Select at least one male parent.';
  } else if (pools.pool.length < 2) return 'Select at least two eligible parents.';
  if (settings.maxUses !== null && settings.maxUses < settings.minUses)
    return 'The most uses of a parent cannot be below the fewest.';
  const unreadable = [settings.include, settings.exclude].some(
    (text) => pairsFromText(text).unreadable.length > 0,
  );
  if (unreadable) return 'Write each cross on its own line as two different line ids, such as "A × B".';
  return null;
}

export function buildPlanRequest(
  settings: PlanSettings,
  pools: PlanPoolsIds,
  weights: Weights,
  priorities: Priorities,
  criterion: RankCriterion,
  traits: readonly Trait[],
): PlanRequest {
  const { objectives, weights: chosen } = buildRankRequest(weights, priorities, 1, traits);
  const { diversity } = settings;
  const include = pairsFromText(settings.include).pairs;
  const exclude = pairsFromText(settings.exclude).pairs;
  return {
    pools: settings.twoPools
      ? { femalePool: [...pools.pool], malePool: [...pools.male] }
      : { pool: [...pools.pool] },
    crosses: settings.crosses,
    objectives: objectives as Record<string, 'maximize' | 'minimize'>,
    weights: chosen as Record<string, number>,
    criterion,
    minUsesPerParent: settings.minUses,
    ...(settings.maxUses !== null && { maxUsesPerParent: settings.maxUses }),
    ...(settings.maxPairKinship !== null && { maxPairKinship: settings.maxPairKinship }),
    ...(diversity.kind === 'coancestry-max' && { coancestryMax: diversity.value }),
    ...(diversity.kind === 'coancestry-weight' && { coancestryWeight: diversity.value }),
    ...(include.length > 0 && { include }),
    ...(exclude.length > 0 && { exclude }),
    excludeHistorical: true,
    frontierPoints: FRONTIER_POINTS,
  };
}
