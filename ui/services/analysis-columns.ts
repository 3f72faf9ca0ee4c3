// A saved analysis as spreadsheet columns: per trait the estimate and its units, then any further figure the
// engine gave for it (progeny SD, usefulness…), then the score and the ranking's objectives and weights.
import type { AnalysisSnapshot, PredictionEntry } from './candidate-types';
import type { CsvValue } from './csv';
import { roundTo } from './rounding';
import type { Trait } from '@/programme/traits';
import { savedTraitCodes } from './saved-traits';

export interface AnalysisColumns {
  header: string[];
  values(analysis: AnalysisSnapshot | undefined): CsvValue[];
}

export interface ColumnRounding {
  /** Each trait's decimals by its code: its figures are written rounded to them. */
  decimalsOf: (code: string) => number | undefined;
  scoreDecimals: number;
}

function pairs(record: Record<string, unknown> | undefined): string {
  return Object.entries(record ?? {})
    .map(([code, value]) => `${code} ${String(value)}`)
    .join('; ');
}

/**
 * Columns for these analyses: the programme's modelled traits always, any other trait code they saved (one the
 * programme lacks as well) and every member as the rows hold them. With `rounding`, each figure is written to
 * its trait's decimals and the score to its own.
 */
export function analysisColumns(
  analyses: readonly (AnalysisSnapshot | undefined)[],
  traits: readonly Trait[],
  rounding?: ColumnRounding,
): AnalysisColumns {
  const codes = savedTraitCodes(traits, analyses);
  const extras: string[] = [];
  for (const analysis of analyses) {
    for (const entry of Object.values(analysis?.predictions ?? {})) {
      for (const [member, value] of Object.entries(entry ?? {})) {
        if (
          member !== 'value' &&
          member !== 'units' &&
          typeof value === 'number' &&
          !extras.includes(member)
        ) {
          extras.push(member);
        }
      }
    }
  }
  const header = [
    ...codes.flatMap((code) => [
      `${code} estimate`,
      `${code} units`,
      ...extras.map((member) => `${code} ${member}`),
    ]),
    'score',
    'objectives',
    'weights',
    'model bundle',
  ];
  return {
    header,
    values(analysis) {
      const entry = (code: string): Partial<PredictionEntry> => analysis?.predictions?.[code] ?? {};
      const figure = (code: string, value: unknown) => roundTo(value, rounding?.decimalsOf(code));
      return [
        ...codes.flatMap((code) => [
          figure(code, entry(code).value),
          typeof entry(code).units === 'string' ? entry(code).units : null,
          ...extras.map((member) => figure(code, entry(code)[member])),
        ]),
        roundTo(analysis?.applicationScore, rounding?.scoreDecimals),
        pairs(analysis?.objectives),
        pairs(analysis?.weights),
        analysis?.bundleVersion ?? null,
      ];
    },
  };
}
