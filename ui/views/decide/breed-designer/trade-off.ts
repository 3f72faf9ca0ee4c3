// What the trade-off plot of the ranked pairs can put on its axes, and each pair's value on one.
import { isFiniteNumber } from '@/i18n/format';
import { fixedObjective, traitByCode, type Trait, type TraitCode } from '@/programme/traits';
import type { ResultRow } from './breed-designer-logic';

/** A trait's predicted cross mean, or the pair's prioritization score. */
export type TradeOffAxis = TraitCode | 'score';

/** The programme's traits every ranked pair has a prediction for, in the programme's order, then the score. */
export function tradeOffAxes(rows: readonly ResultRow[], traits: readonly Trait[]): TradeOffAxis[] {
  const codes = traits
    .map((trait) => trait.code)
    .filter(
      (code) => rows.length > 0 && rows.every((row) => isFiniteNumber(row.analysis.predictions[code]?.value)),
    );
  return [...codes, 'score'];
}

/**
 * The chosen pair of axes where both are still offered, else the first two offered (one trait against the
 * score when only one trait was ranked).
 */
export function chosenAxes(
  offered: readonly TradeOffAxis[],
  chosen: readonly [TradeOffAxis, TradeOffAxis] | null,
): [TradeOffAxis, TradeOffAxis] {
  if (chosen && chosen[0] !== chosen[1] && chosen.every((axis) => offered.includes(axis)))
    return [chosen[0], chosen[1]];
  return [offered[0], offered[1] ?? offered[0]];
}

export function axisValue(row: ResultRow, axis: TradeOffAxis): number {
  return axis === 'score'
    ? (row.analysis.applicationScore ?? Number.NaN)
    : (row.analysis.predictions[axis]?.value ?? Number.NaN);
}

/** Which end of an axis the ranking favours: the objective the pairs were ranked by, a higher score. */
export function betterEnd(
  rows: readonly ResultRow[],
  axis: TradeOffAxis,
  traits: readonly Trait[],
): 'higher' | 'lower' | null {
  if (axis === 'score') return 'higher';
  const trait = traitByCode(traits, axis);
  const objective = rows[0]?.analysis.objectives?.[axis] ?? (trait && fixedObjective(trait));
  return objective === 'maximize' ? 'higher' : objective === 'minimize' ? 'lower' : null;
}
