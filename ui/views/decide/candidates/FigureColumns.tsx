// The list's figure columns: a sortable header per chosen column and the saved figure of each candidate.
import { ArrowDownIcon, ArrowUpIcon, ArrowUpDownIcon } from 'lucide-react';
import { formatScore, formatTrait } from '@/i18n/format';
import { useTranslate } from '@/i18n/language';
import type { Trait } from '@/programme/traits';
import { useTraits } from '@/programme/trait-table-context';
import type { NumberLocale, Translate } from '@/i18n/translate';
import type { Candidate } from '@/services/candidate-types';
import { MISSING_VALUE } from '@/shell/status';
import { TableCell, TableHead } from '@/shell/ui/table';
import { columnValue, type ColumnSort, type ListColumn } from './workspace-logic';

/** The header's text: the score's own name, or the trait code as the comparison and exports write it. */
export function columnLabel(column: ListColumn, t: Translate): string {
  return column === 'score' ? t('Score') : column;
}

interface FigureHeadersProps {
  columns: readonly ListColumn[];
  sort: ColumnSort | null;
  onSort: (column: ListColumn) => void;
}

export function FigureHeaders({ columns, sort, onSort }: FigureHeadersProps) {
  const { t } = useTranslate();
  return columns.map((column) => {
    const direction = sort?.column === column ? sort.direction : undefined;
    const Icon =
      direction === 'ascending' ? ArrowUpIcon : direction === 'descending' ? ArrowDownIcon : ArrowUpDownIcon;
    const label = columnLabel(column, t);
    return (
      <TableHead key={column} aria-sort={direction ?? 'none'} className="text-right whitespace-nowrap">
        <button
          type="button"
          aria-label={t('Sort by {column}', { column: label })}
          onClick={() => onSort(column)}
          className="inline-flex items-center gap-1 hover:underline"
        >
          {label}
          <Icon className="size-3.5 text-muted-foreground" aria-hidden />
        </button>
      </TableHead>
    );
  });
}

/** The figure as the list shows it: the score with its decimals, a trait's mean with that trait's. */
export function figureText(
  candidate: Candidate,
  column: ListColumn,
  locale: NumberLocale,
  traits: readonly Trait[],
): string {
  const value = columnValue(candidate, column);
  if (value === null) return MISSING_VALUE;
  return column === 'score' ? formatScore(value, locale) : formatTrait(column, value, locale, traits);
}

export function FigureCells({
  candidate,
  columns,
}: {
  candidate: Candidate;
  columns: readonly ListColumn[];
}) {
  const { locale } = useTranslate();
  const traits = useTraits();
  return columns.map((column) => (
    <TableCell key={column} className="text-right text-xs tabular-nums">
      {figureText(candidate, column, locale, traits)}
    </TableCell>
  ));
}
