// The line-level validation figures, for the traits that have them (every imported programme's): r with its
// 95% interval, MAE against the baseline's, the lines predicted, and whether the evidence meets the criterion.
import { useTranslate } from '@/i18n/language';
import { traitEvidence } from '@/programme/trait-evidence';
import { FiguresEvidenceMark } from '@/shell/trait-evidence';
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from '@/shell/ui/table';
import { LINE_LEVEL_CRITERION } from '@/shell/validation-figures';
import type { TraitModel } from './model-insights-data';

const HEADINGS = ['Trait', 'Line-level r (95%)', 'Line-level MAE (baseline)', 'Lines predicted', 'Evidence'];

function figuresOf(model: TraitModel): Record<string, unknown> | undefined {
  const figures = model.entry?.validation;
  if (figures === null || typeof figures !== 'object') return undefined;
  const record = figures as Record<string, unknown>;
  return typeof record.line_r === 'number' ? record : undefined;
}

export function LineValidationTable({ traits }: { traits: readonly TraitModel[] }) {
  const { t, locale } = useTranslate();
  const rows = traits.flatMap((model) => {
    const figures = figuresOf(model);
    return figures ? [{ code: model.code, figures }] : [];
  });
  if (rows.length === 0) return null;
  const format = new Intl.NumberFormat(locale, { maximumSignificantDigits: 3 });
  const shown = (value: unknown) => (typeof value === 'number' ? format.format(value) : '—');
  return (
    <>
      <Table aria-label={t('Line-level validation')}>
        <TableHeader>
          <TableRow>
            {HEADINGS.map((heading) => (
              <TableHead key={heading} scope="col" className="align-bottom whitespace-normal">
                {t(heading)}
              </TableHead>
            ))}
          </TableRow>
        </TableHeader>
        <TableBody>
          {rows.map(({ code, figures }) => (
            <TableRow key={code}>
              <TableCell className="font-medium">{code}</TableCell>
              <TableCell className="tabular-nums">
                {`${shown(figures.line_r)} (${shown(figures.line_r_low)} – ${shown(figures.line_r_high)})`}
              </TableCell>
              <TableCell className="tabular-nums">
                {`${shown(figures.line_mae)} (${shown(figures.line_baseline_mae)})`}
              </TableCell>
              <TableCell className="tabular-nums">{shown(figures.line_count)}</TableCell>
              <TableCell>
                {traitEvidence(figures).supported ? (
                  t('Meets the criterion')
                ) : (
                  <FiguresEvidenceMark code={code} figures={figures} />
                )}
              </TableCell>
            </TableRow>
          ))}
        </TableBody>
      </Table>
      <p className="text-xs text-muted-foreground">{t(LINE_LEVEL_CRITERION)}</p>
    </>
  );
}
