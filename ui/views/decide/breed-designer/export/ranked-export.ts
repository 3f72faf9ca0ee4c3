// A ranking's rows as a list of crosses to export, with the settings the ranking was made with.
import type { Direction, RankCriterion, RankResult } from '@/engine/types';
import type { Trait } from '@/programme/traits';
import { GENERATION_RULES, type ResultRow } from '../breed-designer-logic';
import type { CrossesExport } from './export-files';
import { crossOfRow } from './export-settings';
import { decimalsOfTraits } from './rounding';

/** What a ranking was asked for and answered with, kept beside its rows. */
export interface RankedWith {
  pool: readonly string[];
  model: string;
  criterion: RankCriterion;
  selectedFraction: number;
  objectives: Readonly<Record<string, Direction>>;
  weights: Readonly<Record<string, number>>;
  maxUsesPerParent: number | null;
  limit: number;
}

export function rankedWith(pool: readonly string[], limit: number, result: RankResult): RankedWith {
  return {
    pool: [...pool],
    model: result.bundle_version,
    criterion: result.criterion,
    selectedFraction: result.selected_fraction,
    objectives: { ...result.objectives },
    weights: { ...result.weights },
    maxUsesPerParent: result.max_uses_per_parent,
    limit,
  };
}

const yesNo = (value: boolean) => (value ? 'yes' : 'no');

export function rankedExport(
  rows: readonly ResultRow[],
  ranked: RankedWith,
  programme: string,
  names: ReadonlyMap<string, string>,
  traits: readonly Trait[],
  now: Date = new Date(),
): CrossesExport {
  return {
    crosses: rows.map(crossOfRow),
    settings: {
      name: `Ranked pairs ${now.toISOString().slice(0, 10)}`,
      programme,
      model: ranked.model,
      criterion: ranked.criterion,
      selectedFraction: ranked.selectedFraction,
      objectives: ranked.objectives,
      weights: ranked.weights,
      pools: [{ label: 'pool', ids: ranked.pool }],
      constraints: [
        ['pairs asked for', ranked.limit],
        ['max uses per parent', ranked.maxUsesPerParent ?? 'no limit'],
        ['self-crosses excluded', yesNo(GENERATION_RULES.excludeSelfCrosses)],
        ['duplicate pairs excluded', yesNo(GENERATION_RULES.excludeDuplicatePairs)],
        ['historical crosses excluded', yesNo(GENERATION_RULES.excludeHistorical)],
      ],
      exportedAt: now,
    },
    traits,
    decimalsOf: decimalsOfTraits(traits),
    names,
    stem: 'breed-designer-results',
  };
}
