// A plan's crosses as rows the table lists, saves and exports, its parents with their uses, and its totals.
import type { Direction, RankCriterion } from '@/engine/types';
import type { CrossingPlan, FrontierPlan, PlannedCross } from '@/engine/plan-types';
import type { Trait } from '@/programme/traits';
import type { CsvValue } from '@/services/csv';
import type { ResultRow } from '../breed-designer-logic';
import type { CrossesExport } from '../export/export-files';
import { crossOfRow, type ExportPool } from '../export/export-settings';
import { decimalsOfTraits } from '../export/rounding';
import { pairsFromText, type PlanSettings } from './plan-settings';

export interface PlanRow extends ResultRow {
  pairKinship: number;
  /** Asked for by the breeder, not chosen by the plan. */
  included: boolean;
}

/** What a plan was asked for, kept beside it for its table, its saving and its exports. */
export interface PlanAsked {
  name: string;
  settings: PlanSettings;
  pools: readonly ExportPool[];
  model: string;
  criterion: RankCriterion;
  selectedFraction: number;
  objectives: Readonly<Record<string, Direction>>;
  weights: Readonly<Record<string, number>>;
}

export function planCrossId(position: number): string {
  return 'P-' + String(position).padStart(3, '0');
}

export function planRows(crosses: readonly PlannedCross[], asked: PlanAsked): PlanRow[] {
  return crosses.map((cross, index) => ({
    candidateId: planCrossId(index + 1),
    parentA: cross.parent_a,
    parentB: cross.parent_b,
    genotype: 'Both',
    historical: 'Not recorded',
    historicalRecorded: false,
    researchStatus: 'Pending',
    analysis: {
      bundleVersion: asked.model,
      predictions: structuredClone(cross.predictions),
      objectives: { ...asked.objectives },
      weights: { ...asked.weights },
      applicationScore: cross.score,
      isHistoricalPair: false,
    },
    usefulnessShare: asked.criterion === 'usefulness' ? asked.selectedFraction : null,
    pairKinship: cross.pair_kinship,
    included: cross.included,
  }));
}

export interface ParentUse {
  lineId: string;
  asFemale: number;
  asMale: number;
  total: number;
}

/** Each parent with its uses, most used first, then by id; a parent of one pool counts as parent A or B. */
export function parentUses(crosses: readonly PlannedCross[]): ParentUse[] {
  const uses = new Map<string, ParentUse>();
  const counted = (lineId: string) => {
    let entry = uses.get(lineId);
    if (!entry) uses.set(lineId, (entry = { lineId, asFemale: 0, asMale: 0, total: 0 }));
    entry.total += 1;
    return entry;
  };
  for (const cross of crosses) {
    counted(cross.parent_a).asFemale += 1;
    counted(cross.parent_b).asMale += 1;
  }
  return [...uses.values()].sort((a, b) => b.total - a.total || (a.lineId < b.lineId ? -1 : 1));
}

/** One plan of the frontier, or the plan asked for, in the one shape the views show. */
export interface ShownPlan {
  crosses: readonly PlannedCross[];
  gain: number;
  coancestry: number;
  distinctParents: number;
  /** The solver's bound, gap and method, where the engine gives them. */
  bound: number | null;
  gap: number | null;
  method: string | null;
  /** Whether the search proved the plan the best, where the engine says. */
  exact: boolean | null;
  coancestryWeight: number | null;
}

export function shownOfPlan(plan: CrossingPlan): ShownPlan {
  return {
    crosses: plan.crosses,
    gain: plan.gain,
    coancestry: plan.coancestry,
    distinctParents: plan.distinct_parents,
    bound: plan.bound ?? null,
    gap: plan.gap ?? null,
    method: plan.method,
    exact: plan.exact ?? null,
    coancestryWeight: null,
  };
}

export function shownOfFrontier(point: FrontierPlan): ShownPlan {
  return {
    crosses: point.crosses,
    gain: point.gain,
    coancestry: point.coancestry,
    distinctParents: point.distinct_parents,
    bound: typeof point.bound === 'number' ? point.bound : null,
    gap: typeof point.gap === 'number' ? point.gap : null,
    method: typeof point.method === 'string' ? point.method : null,
    exact: typeof point.exact === 'boolean' ? point.exact : null,
    coancestryWeight: point.coancestry_weight,
  };
}

const yesNo = (value: boolean) => (value ? 'yes' : 'no');

const pairsText = (text: string) =>
  pairsFromText(text)
    .pairs.map(([female, male]) => `${female} × ${male}`)
    .join('; ') || 'none';

function diversityWords(settings: PlanSettings): [string, CsvValue] {
  const { diversity } = settings;
  if (diversity.kind === 'coancestry-max') return ['group coancestry at most', diversity.value];
  if (diversity.kind === 'coancestry-weight') return ['weight on group coancestry', diversity.value];
  return ['diversity target', 'none'];
}

export function planExport(
  rows: readonly PlanRow[],
  shown: ShownPlan,
  asked: PlanAsked,
  programme: string,
  names: ReadonlyMap<string, string>,
  traits: readonly Trait[],
  now: Date = new Date(),
): CrossesExport {
  const { settings } = asked;
  return {
    crosses: rows.map(crossOfRow),
    settings: {
      name: asked.name,
      programme,
      model: asked.model,
      criterion: asked.criterion,
      selectedFraction: asked.selectedFraction,
      objectives: asked.objectives,
      weights: asked.weights,
      pools: asked.pools,
      constraints: [
        ['crosses', settings.crosses],
        ['min uses per parent', settings.minUses],
        ['max uses per parent', settings.maxUses ?? 'no limit'],
        ['max pair kinship', settings.maxPairKinship ?? 'no limit'],
        diversityWords(settings),
        ['crosses that must be in', pairsText(settings.include)],
        ['crosses left out', pairsText(settings.exclude)],
        ['historical crosses excluded', yesNo(true)],
        ['plan gain', Number(shown.gain.toFixed(4))],
        ['plan group coancestry', Number(shown.coancestry.toFixed(4))],
        ['distinct parents', shown.distinctParents],
      ],
      exportedAt: now,
    },
    traits,
    decimalsOf: decimalsOfTraits(traits),
    names,
    stem: 'crossing-plan',
  };
}
