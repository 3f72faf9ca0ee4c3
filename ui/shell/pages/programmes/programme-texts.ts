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

/** Per trait, the cross-validated rank correlation of the model's estimates, or why there is none. */
export function validationText(programme: Programme, t: Translate, locale: NumberLocale): string {
  if (programme.builtin) return t('Simulated reference data; validated against the simulation’s truth');
  const traits = Object.entries(programme.validation ?? {}).filter(
    ([, figures]) => typeof figures.cross_validated_spearman === 'number',
  );
  if (traits.length === 0) return t('No validation figures');
  const figures = traits
    .map(
      ([trait, figures]) =>
        `${trait} ${(figures.cross_validated_spearman as number).toLocaleString(locale, { maximumFractionDigits: 2 })}`,
    )
    .join(', ');
  return t('Validation (cross-validated rank correlation): {figures}', { figures });
}
