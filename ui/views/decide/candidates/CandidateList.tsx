// The visible candidates as a table (list layout) or as cards (grid layout), with comparison boxes.
import { memo, useEffect, useRef, useState } from 'react';
import { useTranslate } from '@/i18n/language';
import { useFormat } from '@/i18n/use-format';
import type { Candidate } from '@/services/candidate-types';
import { Badge } from '@/shell/ui/badge';
import { useTraits } from '@/programme/trait-table-context';
import { cn } from '@/shell/ui/cn';
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from '@/shell/ui/table';
import { MISSING_VALUE } from '@/shell/status';
import { FigureCells, FigureHeaders, columnLabel, figureText } from './FigureColumns';
import { HoverTip } from './HoverTip';
import { RowActionsMenu, type CandidateActions } from './RowActionsMenu';
import { StatusBadge } from './StatusBadge';
import { COMPARISON_LIMIT, tagsCell, type ColumnSort, type Layout, type ListColumn } from './workspace-logic';

export interface CandidateListProps {
  layout: Layout;
  candidates: readonly Candidate[];
  selectedId: string | null;
  comparison: readonly string[];
  onToggleComparison: (id: string) => void;
  actions: CandidateActions;
  /** The saved figures shown after the parents, in their fixed order. */
  columns: readonly ListColumn[];
  columnSort: ColumnSort | null;
  onSortColumn: (column: ListColumn) => void;
}

interface ItemProps {
  candidate: Candidate;
  selected: boolean;
  ticked: boolean;
  tickDisabled: boolean;
  onToggleComparison: (id: string) => void;
  actions: CandidateActions;
  columns: readonly ListColumn[];
}

function ComparisonBox({
  candidate,
  ticked,
  tickDisabled,
  onToggleComparison,
}: Pick<ItemProps, 'candidate' | 'ticked' | 'tickDisabled' | 'onToggleComparison'>) {
  const { t } = useTranslate();
  return (
    <input
      type="checkbox"
      aria-label={t('Compare {name}', { name: candidate.name })}
      checked={ticked}
      disabled={tickDisabled}
      onChange={() => onToggleComparison(candidate.id)}
      onClick={(event) => event.stopPropagation()}
      className="size-4 cursor-pointer accent-primary disabled:cursor-not-allowed disabled:opacity-50"
    />
  );
}

function TagsCell({ tags }: { tags: readonly string[] }) {
  const cell = tagsCell(tags);
  if (!cell) return <span className="text-muted-foreground">{MISSING_VALUE}</span>;
  return (
    <HoverTip text={tags.join(', ')} className="w-fit">
      <span className="flex items-center gap-1">
        <Badge variant="outline" className="max-w-24 font-normal">
          {/* The badge centres its content: a long tag is cut at its end only inside a span of its own. */}
          <span className="min-w-0 truncate">{cell.first}</span>
        </Badge>
        {cell.more > 0 && <span className="text-xs text-muted-foreground">+{cell.more}</span>}
      </span>
    </HoverTip>
  );
}

const CandidateRow = memo(function CandidateRow(props: ItemProps) {
  const format = useFormat();
  const { candidate, selected, actions } = props;
  return (
    <TableRow
      data-state={selected ? 'selected' : undefined}
      aria-current={selected ? 'true' : undefined}
      onClick={() => actions.select(candidate)}
      className="cursor-pointer data-[state=selected]:bg-tint-positive"
    >
      <TableCell className="w-10 pl-3">
        <ComparisonBox {...props} />
      </TableCell>
      {/* Names wrap rather than end in an ellipsis: pairs named after their parents differ only at the end. */}
      <TableCell className="max-w-64 min-w-44 whitespace-normal">
        <button
          type="button"
          className="block text-left font-medium text-balance [overflow-wrap:anywhere] hover:underline"
        >
          {candidate.name}
        </button>
      </TableCell>
      <TableCell className="font-mono text-xs">{candidate.parentA}</TableCell>
      <TableCell className="font-mono text-xs">{candidate.parentB}</TableCell>
      <FigureCells candidate={candidate} columns={props.columns} />
      <TableCell>
        <StatusBadge status={candidate.reviewStatus} />
      </TableCell>
      <TableCell>
        <TagsCell tags={candidate.tags} />
      </TableCell>
      <TableCell className="hidden text-xs text-muted-foreground tabular-nums @[52rem]:table-cell">
        {format.date(candidate.updatedAt)}
      </TableCell>
      <TableCell className="w-10 pr-3 text-right">
        <RowActionsMenu candidate={candidate} actions={actions} />
      </TableCell>
    </TableRow>
  );
});

const CandidateCard = memo(function CandidateCard(props: ItemProps) {
  const { candidate, selected, actions, columns } = props;
  const { t, locale } = useTranslate();
  const format = useFormat();
  const traits = useTraits();
  return (
    <article
      aria-label={candidate.name}
      aria-current={selected ? 'true' : undefined}
      className={cn(
        'flex min-w-0 flex-col gap-2 rounded-xl border border-border bg-card p-3 shadow-(--tnd-card-shadow)',
        selected && 'border-primary/60 bg-tint-positive',
      )}
    >
      <div className="flex items-start gap-2">
        <span className="pt-0.5">
          <ComparisonBox {...props} />
        </span>
        <button
          type="button"
          onClick={() => actions.select(candidate)}
          className="min-w-0 flex-1 truncate text-left font-medium hover:underline"
        >
          {candidate.name}
        </button>
        <RowActionsMenu candidate={candidate} actions={actions} />
      </div>
      <div className="font-mono text-xs text-muted-foreground">
        {candidate.parentA} × {candidate.parentB}
      </div>
      {columns.length > 0 && (
        <dl className="flex flex-wrap gap-x-3 gap-y-0.5 text-xs">
          {columns.map((column) => (
            <div key={column} className="flex gap-1">
              <dt className="text-muted-foreground">{columnLabel(column, t)}</dt>
              <dd className="tabular-nums">{figureText(candidate, column, locale, traits)}</dd>
            </div>
          ))}
        </dl>
      )}
      <div className="flex flex-wrap items-center gap-1">
        <StatusBadge status={candidate.reviewStatus} />
        {candidate.tags.map((tag, index) => (
          <Badge key={`${index}-${tag}`} variant="outline" className="font-normal">
            {tag}
          </Badge>
        ))}
      </div>
      <div className="text-xs text-muted-foreground">
        {t('Updated')} <span className="tabular-nums">{format.date(candidate.updatedAt)}</span>
      </div>
    </article>
  );
});

/** Rows rendered at first and added each time the end of the list comes near the viewport. */
export const LIST_CHUNK = 40;

/**
 * The first rows of a long list, growing as the reader scrolls towards its end: filtering or sorting thousands
 * of candidates then renders one chunk, not all of them. Without IntersectionObserver everything is rendered.
 */
function useGrowingWindow<T>(items: readonly T[]) {
  const [limit, setLimit] = useState(LIST_CHUNK);
  const sentinel = useRef<HTMLDivElement>(null);
  const observable = typeof IntersectionObserver !== 'undefined';
  const more = observable && items.length > limit;
  useEffect(() => {
    const node = sentinel.current;
    if (!more || !node) return;
    // Re-observing after each growth reports at once if the end is still near, so short screens fill up.
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) setLimit((current) => current + LIST_CHUNK);
      },
      { rootMargin: '800px 0px' },
    );
    observer.observe(node);
    return () => observer.disconnect();
  }, [more, limit]);
  return { shown: observable ? items.slice(0, limit) : items, more, sentinel };
}

export function CandidateList({
  layout,
  candidates,
  selectedId,
  comparison,
  onToggleComparison,
  actions,
  columns,
  columnSort,
  onSortColumn,
}: CandidateListProps) {
  const { t } = useTranslate();
  const { shown, more, sentinel } = useGrowingWindow(candidates);
  const full = comparison.length >= COMPARISON_LIMIT;
  const end = more && <div ref={sentinel} aria-hidden className="h-px" />;
  const itemProps = (candidate: Candidate): ItemProps => {
    const ticked = comparison.includes(candidate.id);
    return {
      candidate,
      selected: candidate.id === selectedId,
      ticked,
      tickDisabled: full && !ticked,
      onToggleComparison,
      actions,
      columns,
    };
  };

  if (layout === 'grid') {
    return (
      <div className="@container">
        <div className="grid grid-cols-1 gap-3 @[600px]:grid-cols-2">
          {shown.map((candidate) => (
            <CandidateCard key={candidate.id} {...itemProps(candidate)} />
          ))}
        </div>
        {end}
      </div>
    );
  }

  return (
    <>
      <Table>
        <TableHeader>
          <TableRow className="hover:bg-transparent">
            <TableHead className="w-10 pl-3">
              <span className="sr-only">{t('Select for comparison')}</span>
            </TableHead>
            <TableHead className="whitespace-normal">{t('Candidate Name')}</TableHead>
            <TableHead className="whitespace-normal">{t('Parent A')}</TableHead>
            <TableHead className="whitespace-normal">{t('Parent B')}</TableHead>
            <FigureHeaders columns={columns} sort={columnSort} onSort={onSortColumn} />
            <TableHead className="whitespace-normal">{t('Review Status')}</TableHead>
            <TableHead className="whitespace-normal">{t('Tags')}</TableHead>
            {/* A narrow list (the detail beside it, or a small window) leaves the date to the detail. */}
            <TableHead className="hidden whitespace-normal @[52rem]:table-cell">
              {t('Last Updated')}
            </TableHead>
            {/* Each row's menu button names its candidate; the heading is for screen readers, so a long word
                in another language does not widen the list past its pane. */}
            <TableHead className="w-10 pr-3">
              <span className="sr-only">{t('Actions')}</span>
            </TableHead>
          </TableRow>
        </TableHeader>
        <TableBody>
          {shown.map((candidate) => (
            <CandidateRow key={candidate.id} {...itemProps(candidate)} />
          ))}
        </TableBody>
      </Table>
      {end}
    </>
  );
}
