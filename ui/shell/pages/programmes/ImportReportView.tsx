// What an import found: its counts, its warnings (each with file and line) and how well each trait's model validated.
import { useTranslate } from '@/i18n/language';
import { traitEvidence } from '@/programme/trait-evidence';
import type { ImportProblem, ImportReport } from '@/services/programme-service';
import { FiguresEvidenceMark } from '@/shell/trait-evidence';

function figure(value: unknown, locale: string, digits = 2): string {
  return typeof value === 'number' ? value.toLocaleString(locale, { maximumFractionDigits: digits }) : '—';
}

function lineR(values: Record<string, unknown>, locale: string): string {
  if (typeof values.line_r !== 'number') return '—';
  return `${figure(values.line_r, locale)} (${figure(values.line_r_low, locale)} – ${figure(values.line_r_high, locale)})`;
}

export function ImportReportView({ report }: { report: ImportReport }) {
  const { t, locale } = useTranslate();
  const counts = report.counts ?? {};
  const rows: [string, unknown][] = [
    ['Lines', counts.lines],
    ['Pedigree links', counts.pedigree_links],
    ['Founders', counts.founders],
    ['Plots', counts.plots],
    ['Trials', counts.trials],
    ['Genotyped lines matched', counts.genotyped_lines?.matched],
    ['Genotyped lines not in the pedigree', counts.genotyped_lines?.unmatched],
    ['Markers read', counts.markers?.read],
    ['Markers kept', counts.markers?.kept],
  ];
  const traits = Object.entries(report.validation ?? {});
  return (
    <section
      aria-label={t('Import report')}
      className="flex flex-col gap-3 text-sm"
      data-testid="import-report"
    >
      <dl className="grid grid-cols-2 gap-x-4 gap-y-1 @container sm:grid-cols-3">
        {rows.map(([label, value]) => (
          <div key={label} className="flex flex-col">
            <dt className="text-xs text-muted-foreground">{t(label)}</dt>
            <dd className="font-medium tabular-nums">{figure(value, locale, 0)}</dd>
          </div>
        ))}
      </dl>

      <ProblemList heading={t('Problems')} problems={report.errors ?? []} />
      <ProblemList heading={t('Warnings')} problems={report.warnings ?? []} />

      {traits.length > 0 && (
        <table className="w-full text-xs">
          <caption className="pb-1 text-left text-xs font-semibold text-muted-foreground">
            {t('Model validation per trait')}
          </caption>
          <thead>
            <tr className="text-left text-muted-foreground">
              <th scope="col">{t('Trait')}</th>
              <th scope="col">{t('Lines with records')}</th>
              <th scope="col">{t('Heritability')}</th>
              <th scope="col">{t('Cross-validated rank correlation')}</th>
              <th scope="col">{t('Forward-in-time correlation')}</th>
              <th scope="col">{t('Line-level r (95%)')}</th>
              <th scope="col">{t('Line-level MAE (baseline)')}</th>
              <th scope="col">{t('Evidence')}</th>
            </tr>
          </thead>
          <tbody>
            {traits.map(([trait, values]) => (
              <tr key={trait} className="border-t border-border tabular-nums">
                <th scope="row" className="text-left font-medium">
                  {trait}
                </th>
                <td>{figure(values.records, locale, 0)}</td>
                <td>{figure(values.heritability, locale)}</td>
                <td>{figure(values.cross_validated_spearman, locale)}</td>
                <td>{figure(values.forward_r, locale)}</td>
                <td>{lineR(values, locale)}</td>
                <td>{`${figure(values.line_mae, locale)} (${figure(values.line_baseline_mae, locale)})`}</td>
                <td>
                  {traitEvidence(values).supported ? (
                    t('Meets the criterion')
                  ) : (
                    <FiguresEvidenceMark code={trait} figures={values} />
                  )}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}

function ProblemList({ heading, problems }: { heading: string; problems: ImportProblem[] }) {
  if (problems.length === 0) return null;
  return (
    <div className="flex flex-col gap-1">
      <h3 className="text-xs font-semibold text-muted-foreground">{heading}</h3>
      {problems.map((problem, index) => (
        <ProblemDetails key={`${problem.code ?? ''}-${index}`} problem={problem} />
      ))}
    </div>
  );
}

function ProblemDetails({ problem }: { problem: ImportProblem }) {
  const { t } = useTranslate();
  const summary = problem.summary ?? problem.message ?? problem.code ?? '';
  return (
    <details className="rounded-md border border-border px-2 py-1">
      <summary className="cursor-pointer">
        {summary}
        {problem.count !== undefined && ` (${problem.count})`}
      </summary>
      <ul className="mt-1 flex flex-col gap-0.5 font-mono text-xs">
        {(problem.examples ?? []).map((example, index) => (
          <li key={index}>
            {[
              example.file,
              example.line !== undefined ? t('line {line}', { line: example.line }) : undefined,
              example.column_name ??
                (example.column !== undefined ? t('column {column}', { column: example.column }) : undefined),
            ]
              .filter(Boolean)
              .join(', ')}
            {': '}
            {[example.message, example.value].filter(Boolean).join(' · ')}
          </li>
        ))}
      </ul>
    </details>
  );
}
