// The validation figures the trainer stores per trait, as table cells, and the status they support.
import type { EngineMetadata, TraitCapabilities } from '@/engine/types';
import type { NumberLocale } from '@/i18n/translate';
import { traitEvidence } from '@/programme/trait-evidence';

export const VALIDATION_HEADINGS = [
  'Trait',
  'Cross-validated MAE',
  'Parent-disjoint MAE',
  'Spearman (cross-validated)',
  'Spearman (parent-disjoint)',
  'Baseline MAE',
  'Forward-in-time r',
] as const;

export const VALIDATION_PASSED = 'Historical validation passed';
export const VALIDATION_NEUTRAL = 'Validation figures shown per trait';
export type ValidationStatus = typeof VALIDATION_PASSED | typeof VALIDATION_NEUTRAL;

/** The caution beside estimates: the validation claim only where it holds, the intended use always. */
export const VALIDATION_CAUTION: Record<ValidationStatus, string> = {
  [VALIDATION_PASSED]: 'Historical validation passed · Decision-support only',
  [VALIDATION_NEUTRAL]: 'Decision-support only',
};
export const VALIDATION_CRITERION =
  'Validation is shown as passed only when, for every trait, the cross-validated MAE is below the baseline MAE (the mean of the training crosses) and the forward-in-time r is at least 0.5.';
/** How a trait without cross-level figures is judged. */
export const LINE_LEVEL_CRITERION =
  'A trait without cross-level figures meets the criterion when the lower end of its line-level r’s 95% interval is above 0 and its line-level MAE is below the baseline MAE (the mean of the training lines).';

/** Metadata member names, in the table's column order after the trait. */
const FIGURES = [
  'cross_validated_mae',
  'parent_disjoint_mae',
  'cross_validated_spearman',
  'parent_disjoint_spearman',
  'baseline_mae',
  'forward_r',
] as const;

type Figure = (typeof FIGURES)[number];
export type ValidationFigures = Record<Figure, number | undefined>;

/** A figure the trainer could not compute is stored as null; anything not a finite number counts as missing. */
export function validationFigures(entry: Partial<TraitCapabilities>): ValidationFigures {
  const stored: unknown = entry.validation;
  const source = stored !== null && typeof stored === 'object' ? (stored as Record<string, unknown>) : {};
  const figures = {} as ValidationFigures;
  for (const name of FIGURES) {
    const value = source[name];
    figures[name] = typeof value === 'number' && Number.isFinite(value) ? value : undefined;
  }
  return figures;
}

export function validationCells(
  trait: string,
  entry: Partial<TraitCapabilities>,
  locale: NumberLocale,
): string[] {
  const figures = validationFigures(entry);
  const format = new Intl.NumberFormat(locale, { maximumSignificantDigits: 3 });
  return [
    trait,
    ...FIGURES.map((name) => (figures[name] === undefined ? '—' : format.format(figures[name]))),
  ];
}

/** The cross-level criterion, or the line-level one where a trait lacks cross-level figures. */
function meetsCriterion(entry: Partial<TraitCapabilities>): boolean {
  return traitEvidence(entry.validation).supported;
}

/** Whether the bundle offers ranking on this trait and its validation figures meet the criterion. */
export function rankingSupported(entry: Partial<TraitCapabilities>): boolean {
  return entry.ranking_enabled === true && meetsCriterion(entry);
}

/** How many of the bundle's traits ranking is supported on, by their evidence, of how many it lists. */
export function rankingSupport(metadata: Pick<EngineMetadata, 'traits'>): {
  supported: number;
  total: number;
} {
  const entries = Object.values(metadata.traits ?? {});
  return { supported: entries.filter(rankingSupported).length, total: entries.length };
}

export const RANKING_SUPPORT = '{supported} of {total} traits meet the validation criterion';

/** Passed only when every trait the bundle lists meets the criterion; a bundle without traits has passed nothing. */
export function validationStatus(metadata: Pick<EngineMetadata, 'traits'>): ValidationStatus {
  const entries = Object.values(metadata.traits ?? {});
  const passed = entries.length > 0 && entries.every((entry) => meetsCriterion(entry));
  return passed ? VALIDATION_PASSED : VALIDATION_NEUTRAL;
}

export interface HeldOutPoint {
  predicted: number;
  observed: number;
}

/**
 * The cross-validation folds' held-out crosses, as the trainer stores them (two parallel lists); pairs where
 * either figure is not a finite number are left out. Empty when the bundle carries none, or lists of unequal
 * length, which cannot be paired.
 */
export function validationPoints(entry: Partial<TraitCapabilities>): HeldOutPoint[] {
  const stored: unknown = entry.validation;
  if (stored === null || typeof stored !== 'object') return [];
  const lists: unknown = (stored as Record<string, unknown>).cross_validated_points;
  if (lists === null || typeof lists !== 'object') return [];
  const { predicted, observed } = lists as Record<string, unknown>;
  if (!Array.isArray(predicted) || !Array.isArray(observed) || predicted.length !== observed.length)
    return [];
  const points: HeldOutPoint[] = [];
  for (let i = 0; i < predicted.length; ++i) {
    const p: unknown = predicted[i];
    const o: unknown = observed[i];
    if (typeof p === 'number' && Number.isFinite(p) && typeof o === 'number' && Number.isFinite(o)) {
      points.push({ predicted: p, observed: o });
    }
  }
  return points;
}
