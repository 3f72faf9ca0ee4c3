// What Model Insights derives from the engine metadata: trait model rows, per-trait lines and limitations.
import type { EngineMetadata, TraitCapabilities } from '@/engine/types';
import { formatCount } from '@/i18n/format';
import type { NumberLocale, Translate } from '@/i18n/translate';

export interface TraitModelRow {
  trait: string;
  family: string;
  hyperparameters: string;
}

function scalarText(value: unknown): string {
  return value === null || value === undefined ? '—' : String(value);
}

/** The engine's own trait order, never re-sorted. */
export function traitEntries(metadata: Pick<EngineMetadata, 'traits'>): [string, TraitCapabilities][] {
  return Object.entries(metadata.traits ?? {});
}

export function traitModelRow(trait: string, entry: Partial<TraitCapabilities>): TraitModelRow {
  const config = entry.model_configuration;
  if (!config || typeof config !== 'object') return { trait, family: '—', hyperparameters: '—' };
  const hyperparameters = Object.entries(config)
    .filter(([name]) => name !== 'family')
    .map(([name, value]) => `${name} = ${scalarText(value)}`)
    .join(', ');
  return { trait, family: scalarText(config.family), hyperparameters };
}

export function directionLabel(direction: unknown): 'Maximize' | 'Minimize' {
  return direction === 'maximize' ? 'Maximize' : 'Minimize';
}

export function countText(value: unknown, locale: NumberLocale): string {
  return formatCount(value, locale);
}

export function traitLine(
  trait: string,
  entry: Partial<TraitCapabilities>,
  t: Translate,
  locale: NumberLocale,
): string {
  const units = typeof entry.units === 'string' ? t(entry.units) : '—';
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
