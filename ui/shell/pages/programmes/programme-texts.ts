// Short texts about a programme: its counts and how well its model validated, for lists and reports.
import type { NumberLocale, Translate } from '@/i18n/translate';
import type { Programme, ProgrammeCounts } from '@/services/programme-service';

export function programmeCountsText(
  counts: ProgrammeCounts | null,
  t: Translate,
  locale: NumberLocale,
): string {
  if (!counts) return t('Counts unavailable');
  const number = (value: number | undefined) => (value ?? 0).toLocaleString(locale);
  const parts = [
    t('{count} lines', { count: number(counts.lines) }),
    t('{count} genotyped', { count: number(counts.genotyped_lines) }),
    t('{count} phenotyped', { count: number(counts.phenotyped_lines) }),
  ];
  if (counts.markers !== undefined) parts.push(t('{count} markers', { count: number(counts.markers) }));
  return parts.join(' · ');
}

/**
 * Per trait, the cross-validated rank correlation of the model's estimates; for a trait without one (no recorded
 * crosses) the line-level r; or why there is neither.
 */
export function validationText(programme: Programme, t: Translate, locale: NumberLocale): string {
  if (programme.builtin) return t('Simulated reference data; validated against the simulation’s truth');
  const entries = Object.entries(programme.validation ?? {});
  const figure = (value: number) => value.toLocaleString(locale, { maximumFractionDigits: 2 });
  const cross = entries.flatMap(([trait, figures]) =>
    typeof figures.cross_validated_spearman === 'number'
      ? [`${trait} ${figure(figures.cross_validated_spearman)}`]
      : [],
  );
  const lines = entries.flatMap(([trait, figures]) =>
    typeof figures.cross_validated_spearman !== 'number' && typeof figures.line_r === 'number'
      ? [`${trait} ${figure(figures.line_r)}`]
      : [],
  );
  const parts = [
    ...(cross.length > 0
      ? [t('Validation (cross-validated rank correlation): {figures}', { figures: cross.join(', ') })]
      : []),
    ...(lines.length > 0 ? [t('Validation (line-level r): {figures}', { figures: lines.join(', ') })] : []),
  ];
  return parts.length > 0 ? parts.join(' · ') : t('No validation figures');
}
