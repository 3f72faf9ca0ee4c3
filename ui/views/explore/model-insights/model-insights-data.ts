// What Model Insights derives from the engine metadata: each trait's model in words and figures, per-trait lines and limitations.
import { spreadWithheld } from '@/engine/spread-unavailable';
import type { EngineMetadata, SpreadUnavailable, TraitCapabilities } from '@/engine/types';
import { formatCount, formatNumber, isFiniteNumber } from '@/i18n/format';
import type { NumberLocale, Translate } from '@/i18n/translate';
import { notModelledReasonText } from '@/shell/not-modelled-reason';
import { traitByCode, type Trait } from '@/programme/traits';

function scalarText(value: unknown): string {
  return value === null || value === undefined ? '—' : String(value);
}

/** The engine's own trait order, never re-sorted. */
export function traitEntries(metadata: Pick<EngineMetadata, 'traits'>): [string, TraitCapabilities][] {
  return Object.entries(metadata.traits ?? {});
}

/** One row of the per-trait tables: a trait of the programme and, where the engine holds its model, its capabilities. */
export interface TraitModel {
  code: string;
  /** Undefined for a code the programme's traits do not name (an engine listing more than its table). */
  trait: Trait | undefined;
  entry: TraitCapabilities | undefined;
}

/**
 * Every trait of the programme in its table's order, a trait without a model included; an engine without a table
 * (the sample's four as they were fixed) in its own order.
 */
export function traitModels(
  traits: readonly Trait[],
  metadata: Pick<EngineMetadata, 'traits' | 'trait_table'>,
): TraitModel[] {
  if (!metadata.trait_table) {
    return traitEntries(metadata).map(([code, entry]) => ({ code, trait: traitByCode(traits, code), entry }));
  }
  return traits.map((trait) => ({
    code: trait.code,
    trait,
    entry: trait.modelled ? metadata.traits?.[trait.code] : undefined,
  }));
}

const IMPORTED = / \(imported\)$/;

/** The bundle's dataset: a known text, or an imported programme's name with the import's own mark. */
export function sourceDatasetText(source: string, t: Translate): string {
  return IMPORTED.test(source) ? t('{name} (imported)', { name: source.replace(IMPORTED, '') }) : t(source);
}

export const NOT_MODELLED = 'Not modelled';
export const NOT_MODELLED_BECAUSE = 'Not modelled: {reason}';

/** Why a trait has no model, as the import reported it. */
export function notModelledText(trait: Trait | undefined, t: Translate): string {
  const reason = trait?.notModelledReason;
  return reason ? t(NOT_MODELLED_BECAUSE, { reason: notModelledReasonText(reason, t) }) : t(NOT_MODELLED);
}

type ModelConfiguration = Partial<TraitCapabilities>['model_configuration'];

export const GENOMIC_PREDICTION = "Genomic prediction from {lines} lines' records and {markers} markers";
export const HERITABILITY = 'heritability {value} (one plot)';

/** How the trainer's fixed-effects description reads to a breeder; an unknown one is left unsaid. */
const FIXED_EFFECTS: Readonly<Record<string, string>> = {
  "contemporary groups (trials: each line's mean split into its trials' means)": 'trials as fixed effects',
  'contemporary groups (year of the first recorded plot)': 'years as fixed effects',
  'contemporary groups (trials, else the year of the first recorded plot)':
    'trials or years as fixed effects',
};

/**
 * A trait's model in a breeder's words: what it learns from, how heritable the trait is, what it corrects for.
 * The trainer writes the heritability of one plot of an inbred line (2σu² / (2σu² + σe²)); a figure outside
 * 0–1 is left out rather than shown wrong.
 */
export function modelSummary(config: ModelConfiguration, t: Translate, locale: NumberLocale): string {
  if (!config || typeof config !== 'object') return '—';
  const parts: string[] = [];
  if (isFiniteNumber(config.records) && isFiniteNumber(config.markers)) {
    parts.push(
      t(GENOMIC_PREDICTION, {
        lines: formatCount(config.records, locale),
        markers: formatCount(config.markers, locale),
      }),
    );
  }
  const heritability = config.heritability;
  if (isFiniteNumber(heritability) && heritability > 0 && heritability <= 1) {
    parts.push(t(HERITABILITY, { value: formatNumber(heritability, locale, 2) }));
  }
  const fixed = typeof config.fixed_effects === 'string' ? FIXED_EFFECTS[config.fixed_effects] : undefined;
  if (fixed) parts.push(t(fixed));
  return parts.length === 0 ? '—' : parts.join('; ');
}

/** The configuration's own names for its figures, as a statistician reads them. */
const DETAIL_LABELS: Readonly<Record<string, string>> = {
  family: 'Model family',
  fixed_effects: 'Fixed effects',
  contemporary_groups: 'Contemporary groups',
  variance_estimator: 'Variance estimator',
  lambda: 'Variance ratio λ (σe² / σu²)',
  heritability: 'Heritability (one plot)',
  genomic_weight: 'Genomic relationship weight',
  records: "Lines' records",
  markers: 'Markers',
  solver: 'Equation solver',
  progeny_kernel: 'Progeny',
  spread_scale: 'Progeny spread correction',
};

/** Every figure of the trait's configuration, labelled, for the Details disclosure. */
export function modelDetails(
  config: ModelConfiguration,
  t: Translate,
  locale: NumberLocale,
): { label: string; value: string }[] {
  if (!config || typeof config !== 'object') return [];
  return Object.entries(config).map(([name, value]) => ({
    label: name in DETAIL_LABELS ? t(DETAIL_LABELS[name]) : name,
    value: isFiniteNumber(value)
      ? formatNumber(value, locale, Number.isInteger(value) ? 0 : undefined)
      : typeof value === 'string'
        ? t(value)
        : scalarText(value),
  }));
}

export function directionLabel(direction: unknown): 'Maximize' | 'Minimize' {
  return direction === 'maximize' ? 'Maximize' : 'Minimize';
}

export function countText(value: unknown, locale: NumberLocale): string {
  return formatCount(value, locale);
}

/** A modelled trait in one line; a programme's own unit is shown as written, the sample's translated. */
export function traitLine(
  trait: string,
  entry: Partial<TraitCapabilities>,
  t: Translate,
  locale: NumberLocale,
  definition?: Trait,
): string {
  const units =
    typeof entry.units !== 'string'
      ? '—'
      : definition && !definition.catalogued
        ? entry.units
        : t(entry.units);
  const directions = (Array.isArray(entry.ranking_directions) ? entry.ranking_directions : [])
    .map((direction) => t(directionLabel(direction)))
    .join(' / ');
  return [
    `${trait}: ${units}`,
    '|',
    countText(entry.training_pair_count, locale),
    t('training pairs |'),
    countText(entry.training_parent_count, locale),
    t('eligible parents |'),
    directions,
  ].join(' ');
}

export const TRAINING_RECORDS = '{traits} trait models fitted to {records} records';
export const TRAINING_RECORDS_ONE = 'One trait model fitted to {records} records';

/** The training line: how many trait models, fitted to how many records, in words that fit one model too. */
export function trainingText(
  training: { traits: number; records: number },
  t: Translate,
  locale: NumberLocale,
): string {
  const records = formatCount(training.records, locale);
  return training.traits === 1
    ? t(TRAINING_RECORDS_ONE, { records })
    : t(TRAINING_RECORDS, { traits: formatCount(training.traits, locale), records });
}

/** Training as the bundle records it: the trait models it holds and the records they were fitted to. */
export function trainingRecords(
  metadata: Pick<EngineMetadata, 'traits'>,
): { traits: number; records: number } | undefined {
  let records = 0;
  let fitted = 0;
  for (const [, entry] of traitEntries(metadata)) {
    const count = entry.model_configuration?.records;
    if (typeof count !== 'number' || !Number.isFinite(count)) continue;
    records += count;
    fitted += 1;
  }
  return fitted === 0 ? undefined : { traits: fitted, records };
}

/** Each limitation text appears once, where it was first met. */
export function limitations(metadata: Pick<EngineMetadata, 'traits'>): string[] {
  const seen = new Set<string>();
  const result: string[] = [];
  const add = (text: unknown) => {
    if (typeof text !== 'string' || seen.has(text)) return;
    seen.add(text);
    result.push(text);
  };
  for (const [, entry] of traitEntries(metadata)) {
    for (const text of Array.isArray(entry.known_limitations) ? entry.known_limitations : []) add(text);
  }
  return result;
}

/** Per trait code, why the engine withholds the trait's progeny spread (its trait table entry says so). */
export function withheldSpreads(metadata: EngineMetadata): Record<string, SpreadUnavailable> {
  const table = Array.isArray(metadata.trait_table) ? (metadata.trait_table as unknown[]) : [];
  const out: Record<string, SpreadUnavailable> = {};
  for (const entry of table) {
    if (!entry || typeof entry !== 'object') continue;
    const withheld = spreadWithheld(entry as { spread_unavailable?: unknown });
    const code = (entry as { code?: unknown }).code;
    if (withheld && typeof code === 'string') out[code] = withheld;
  }
  return out;
}
