// Reads a candidate's frozen analysis for display: the comparison rows and the detail column's lines. A saved
// trait the active programme does not define is shown by its code, as saved.
import type { Trait } from '@/programme/traits';
import type { Candidate } from '@/services/candidate-types';
import { savedTraitCodes, unitText } from '@/services/saved-traits';
import {
  formatNumber,
  formatScore,
  formatSpread,
  formatTrait,
  isFiniteNumber,
  traitDecimals,
} from '@/i18n/format';
import type { NumberLocale, Translate } from '@/i18n/translate';
import { shownUsefulness } from '../shared/spread-display';

// Stored analyses are JSON written by other versions or by hand: read every member defensively.
function record(value: unknown): Record<string, unknown> | null {
  return value !== null && typeof value === 'object' && !Array.isArray(value)
    ? (value as Record<string, unknown>)
    : null;
}

function snapshotOf(candidate: Candidate): Record<string, unknown> | null {
  return record(candidate.analysis);
}

interface Estimate {
  value: number;
  units: string;
  /** The progeny spread and the mean of the best progeny, where the engine gave them; null otherwise. */
  progenySd: number | null;
  usefulness: number | null;
}

const finiteOrNull = (value: unknown): number | null => (isFiniteNumber(value) ? value : null);

function estimateOf(entry: unknown): Estimate | null {
  const fields = record(entry);
  if (!fields || !isFiniteNumber(fields.value)) return null;
  return {
    value: fields.value,
    units: typeof fields.units === 'string' ? fields.units : '',
    progenySd: finiteOrNull(fields.progeny_sd),
    usefulness: finiteOrNull(fields.usefulness),
  };
}

/** How the texts read: the interface language and the active programme's traits. */
export interface Reading {
  t: Translate;
  locale: NumberLocale;
  traits: readonly Trait[];
}

/** The mean with its units, then the progeny SD and usefulness in the trait's decimals; a candidate saved before
 * the engine gave either shows the mean alone. */
function estimateText(code: string, estimate: Estimate, { t, locale, traits }: Reading): string {
  const figure = (value: number | null) => formatTrait(code, value, locale, traits);
  const value = figure(estimate.value);
  const mean = estimate.units ? `${value} ${unitText(t, traits, code, estimate.units)}` : value;
  if (estimate.progenySd === null && estimate.usefulness === null) return mean;
  return [
    mean,
    `${t('Progeny SD')}: ${formatSpread(estimate.progenySd, locale, traitDecimals(code, traits))}`,
    `${t('Usefulness')}: ${figure(estimate.usefulness === null ? null : shownUsefulness(traits, code, estimate.usefulness))}`,
  ].join(' · ');
}

export interface ComparisonRow {
  label: string;
  /** One text per candidate, in the order given; `null` is a value that was not saved. */
  values: (string | null)[];
  /** Line ids and the bundle name are set monospaced. */
  mono?: boolean;
}

function nonEmpty(text: unknown): string | null {
  return typeof text === 'string' && text !== '' ? text : null;
}

function objectivesText(objectives: unknown, t: Translate): string | null {
  const entries = Object.entries(record(objectives) ?? {});
  if (entries.length === 0) return null;
  return entries
    .map(([code, direction]) => `${code}: ${direction === 'maximize' ? t('Maximize') : t('Minimize')}`)
    .join(', ');
}

function weightsText(weights: unknown, locale: NumberLocale): string | null {
  const entries = Object.entries(record(weights) ?? {});
  if (entries.length === 0) return null;
  return entries
    .map(
      ([code, weight]) =>
        `${code}: ${isFiniteNumber(weight) ? formatNumber(weight, locale) : String(weight)}`,
    )
    .join(', ');
}

/**
 * The comparison table's rows in their fixed order, a row per trait as `savedTraitCodes` lays them out; a manual
 * candidate has only its parents.
 */
export function comparisonRows(candidates: readonly Candidate[], reading: Reading): ComparisonRow[] {
  const { t, locale } = reading;
  const snapshots = candidates.map(snapshotOf);
  const codes = savedTraitCodes(
    reading.traits,
    candidates.map((candidate) => candidate.analysis),
  );
  const row = (
    label: string,
    value: (snapshot: Record<string, unknown>) => string | null,
  ): ComparisonRow => ({
    label,
    values: snapshots.map((snapshot) => (snapshot ? value(snapshot) : null)),
  });
  return [
    { label: t('Parent A'), values: candidates.map((candidate) => nonEmpty(candidate.parentA)), mono: true },
    { label: t('Parent B'), values: candidates.map((candidate) => nonEmpty(candidate.parentB)), mono: true },
    ...codes.map((code) =>
      row(t('{trait} estimate', { trait: code }), (snapshot) => {
        const estimate = estimateOf(record(snapshot.predictions)?.[code]);
        return estimate ? estimateText(code, estimate, reading) : null;
      }),
    ),
    row(t('Trait objectives'), (snapshot) => objectivesText(snapshot.objectives, t)),
    row(t('Weights'), (snapshot) => weightsText(snapshot.weights, locale)),
    row(t('Prioritization Score'), (snapshot) =>
      isFiniteNumber(snapshot.applicationScore) ? formatScore(snapshot.applicationScore, locale) : null,
    ),
    { ...row(t('Model bundle'), (snapshot) => nonEmpty(snapshot.bundleVersion)), mono: true },
    row(t('Historical status'), (snapshot) =>
      snapshot.isHistoricalPair === true
        ? t('Recorded')
        : snapshot.isHistoricalPair === false
          ? t('Not recorded')
          : null,
    ),
  ];
}

export interface SavedEstimates {
  /** "GY: 8,512 kg/ha · Progeny SD: 251 · Usefulness: 9,013", one per stored prediction in the snapshot's own key
   * order (the spread figures only where saved). */
  predictions: string[];
  /** The trait of each prediction, in the same order. */
  traitCodes: string[];
  objectives: string | null;
  weights: string | null;
  score: string | null;
}

/** The detail column's estimate lines, or null without a snapshot; objectives and weights read as in the comparison. */
export function savedEstimates(candidate: Candidate, reading: Reading): SavedEstimates | null {
  const { t, locale } = reading;
  const snapshot = snapshotOf(candidate);
  if (!snapshot) return null;
  const saved = Object.entries(record(snapshot.predictions) ?? {});
  const predictions = saved.map(([code, entry]) => {
    const estimate = estimateOf(entry);
    return `${code}: ${estimate ? estimateText(code, estimate, reading) : '—'}`;
  });
  return {
    predictions,
    traitCodes: saved.map(([code]) => code),
    objectives: objectivesText(snapshot.objectives, t),
    weights: weightsText(snapshot.weights, locale),
    score: isFiniteNumber(snapshot.applicationScore) ? formatScore(snapshot.applicationScore, locale) : null,
  };
}

/** The model bundle a candidate was estimated with, if its snapshot recorded one. */
export function bundleVersionOf(candidate: Candidate): string | null {
  return nonEmpty(snapshotOf(candidate)?.bundleVersion);
}
