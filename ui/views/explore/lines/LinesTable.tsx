// The lines region: one page of the sorted, filtered lines with their availability and trait means, or the empty state.
import { memo, useState, type KeyboardEvent, type ReactNode } from 'react';
import { Link } from 'react-router';
import { ArrowDownIcon, ArrowUpIcon, SearchXIcon } from 'lucide-react';
import { useTranslate } from '@/i18n/language';
import { useFormat } from '@/i18n/use-format';
import type { LineRecord } from '@/services/reference-types';
import { TRAITS } from '@/programme/traits';
import { Button } from '@/shell/ui/button';
import { Card } from '@/shell/ui/card';
import { cn } from '@/shell/ui/cn';
import { Input } from '@/shell/ui/input';
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '@/shell/ui/select';
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from '@/shell/ui/table';
import { Tooltip, TooltipContent, TooltipTrigger } from '@/shell/ui/tooltip';
import { crossLabHref } from '../shared/links';
import { ModelReadyMark } from '../../shared/ModelReadyMark';
import { StatusDot } from '@/shell/status';
import { traitValue } from '@/services/line-trait-value';
import {
  PAGE_SIZES,
  emptyStateQueryLabel,
  nextSort,
  pageIndexFromInput,
  pageInfo,
  type LineSort,
  type SortColumn,
} from './line-filters';

interface LinesTableProps {
  rows: readonly LineRecord[];
  pageIndex: number;
  pageSize: number;
  onPageChange: (index: number) => void;
  onPageSizeChange: (size: number) => void;
  sort: LineSort;
  onSortChange: (sort: LineSort) => void;
  selectedId: string | null;
  onSelect: (id: string) => void;
  /** Arrow keys: one row down (1) or up (−1) in the sorted list. */
  onMove: (step: number) => void;
  /** Enter: take the breeder to the selected line's profile. */
  onOpen: () => void;
  modelReady: ReadonlySet<string> | undefined;
  search: string;
  onClearFilters: () => void;
}

export function LinesTable(props: LinesTableProps) {
  const { rows, pageIndex, pageSize, selectedId, onSelect, sort, onSortChange } = props;
  const { t } = useTranslate();
  const format = useFormat();
  if (rows.length === 0) return <EmptyLines search={props.search} onClearFilters={props.onClearFilters} />;

  // A page beyond the end (the list shrank) shows the last page.
  const lastIndex = Math.max(0, Math.ceil(rows.length / pageSize) - 1);
  const index = Math.min(pageIndex, lastIndex);
  const page = pageInfo(index, rows.length, pageSize);
  const pageRows = rows.slice(page.start, page.end);

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.target !== event.currentTarget) return;
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      props.onMove(event.key === 'ArrowDown' ? 1 : -1);
    } else if (event.key === 'Enter' && selectedId !== null) {
      event.preventDefault();
      props.onOpen();
    }
  };

  const sortHead = (column: SortColumn, children: ReactNode, className?: string) => (
    <SortHead key={column} column={column} sort={sort} onSortChange={onSortChange} className={className}>
      {children}
    </SortHead>
  );

  return (
    <Card className="gap-0 overflow-hidden py-0">
      <div
        // The table itself takes the arrow keys: it is one stop in the tab order, not one per row.
        tabIndex={0}
        role="group"
        aria-label={t('Lines table')}
        aria-describedby="lines-keys"
        onKeyDown={onKeyDown}
        className="@container/table max-h-[calc(100vh-16rem)] min-h-0 overflow-auto outline-none focus-visible:ring-[3px] focus-visible:ring-ring/50"
      >
        <p id="lines-keys" className="sr-only">
          {t('Arrow keys move the selection; Enter opens the profile.')}
        </p>
        <Table>
          <TableHeader className="sticky top-0 z-10 bg-card">
            <TableRow className="hover:bg-transparent">
              {sortHead('id', 'LINE_ID')}
              <HeadCell>
                <ColumnName full={t('Genotype')} short={t('Geno.')} />
              </HeadCell>
              <HeadCell>
                <ColumnName full={t('Phenotype')} short={t('Pheno.')} />
              </HeadCell>
              <HeadCell>
                <ColumnName full={t('Pedigree')} short={t('Ped.')} />
              </HeadCell>
              {sortHead(
                'observations',
                <ColumnName full={t('Observations')} short={t('Obs.')} />,
                'text-right',
              )}
              {TRAITS.map((trait) =>
                sortHead(
                  trait.code,
                  <>
                    {/* Beside the profile at 1024 px the table is narrow: the codes alone keep every column in view. */}
                    <span className="block @max-[52rem]/table:sr-only">{t(trait.name)}</span>
                    <span className="block font-normal normal-case opacity-80">({trait.code})</span>
                  </>,
                  'min-w-[4.5rem] text-right whitespace-normal',
                ),
              )}
              <HeadCell className={actionsClasses}>{t('Actions')}</HeadCell>
            </TableRow>
          </TableHeader>
          <TableBody>
            {pageRows.map((line) => (
              <LineRow
                key={line.id}
                line={line}
                selected={line.id === selectedId}
                ready={props.modelReady?.has(line.id) === true && line.hasGenotype}
                onSelect={onSelect}
              />
            ))}
          </TableBody>
        </Table>
      </div>
      <div className="flex flex-wrap items-center justify-between gap-2 border-t border-border px-3 py-2">
        <p className="text-sm text-muted-foreground tabular-nums">
          {t('Rows')} {format.count(page.first)}–{format.count(page.last)}
        </p>
        <div className="flex flex-wrap items-center gap-2">
          <PageSize value={pageSize} onChange={props.onPageSizeChange} />
          <PageNumber index={index} pageCount={page.pageCount} onChange={props.onPageChange} />
          <Button
            variant="outline"
            size="sm"
            disabled={!page.hasPrevious}
            onClick={() => props.onPageChange(index - 1)}
          >
            {t('Previous')}
          </Button>
          <Button
            variant="outline"
            size="sm"
            disabled={!page.hasNext}
            onClick={() => props.onPageChange(index + 1)}
          >
            {t('Next')}
          </Button>
        </div>
      </div>
    </Card>
  );
}

const headClasses = 'text-xs leading-tight font-semibold tracking-wide uppercase';
// The actions stay in view at the right edge when the table is wider than its card and scrolls.
const actionsClasses = 'sticky right-0 bg-card shadow-[inset_1px_0_0_var(--border)]';
const selectedActionsClasses = 'bg-[color-mix(in_oklab,var(--accent)_40%,var(--card))]';

/** A column name that gives way to its abbreviation in a narrow table; the full name stays for screen readers
 * and as the abbreviation's tooltip. */
function ColumnName({ full, short }: { full: string; short: string }) {
  return (
    <>
      <span className="@max-[52rem]/table:sr-only">{full}</span>
      <abbr aria-hidden title={full} className="hidden no-underline @max-[52rem]/table:inline">
        {short}
      </abbr>
    </>
  );
}

function HeadCell({ className, children }: { className?: string; children: ReactNode }) {
  return (
    <TableHead scope="col" className={cn(headClasses, className)}>
      {children}
    </TableHead>
  );
}

function SortHead({
  column,
  sort,
  onSortChange,
  className,
  children,
}: {
  column: SortColumn;
  sort: LineSort;
  onSortChange: (sort: LineSort) => void;
  className?: string;
  children: ReactNode;
}) {
  const active = sort.column === column;
  const Arrow = sort.descending ? ArrowDownIcon : ArrowUpIcon;
  return (
    <TableHead
      scope="col"
      aria-sort={active ? (sort.descending ? 'descending' : 'ascending') : 'none'}
      className={cn(headClasses, className)}
    >
      <button
        type="button"
        onClick={() => onSortChange(nextSort(sort, column))}
        className={cn(
          'inline-flex items-end gap-1 rounded-sm text-inherit uppercase outline-none hover:text-foreground focus-visible:ring-2 focus-visible:ring-ring/60',
          className?.includes('text-right') && 'flex-row-reverse text-right',
        )}
      >
        <span>{children}</span>
        <Arrow aria-hidden className={cn('size-3 shrink-0', active ? 'opacity-100' : 'opacity-0')} />
      </button>
    </TableHead>
  );
}

function PageSize({ value, onChange }: { value: number; onChange: (size: number) => void }) {
  const { t } = useTranslate();
  return (
    <Select value={String(value)} onValueChange={(next) => onChange(Number(next))}>
      <SelectTrigger size="sm" aria-label={t('Rows per page')}>
        <span className="text-muted-foreground">{t('Rows per page')}</span>
        <SelectValue />
      </SelectTrigger>
      <SelectContent>
        {PAGE_SIZES.map((size) => (
          <SelectItem key={size} value={String(size)}>
            {size}
          </SelectItem>
        ))}
      </SelectContent>
    </Select>
  );
}

function PageNumber({
  index,
  pageCount,
  onChange,
}: {
  index: number;
  pageCount: number;
  onChange: (index: number) => void;
}) {
  const { t } = useTranslate();
  const format = useFormat();
  const [draft, setDraft] = useState<string | null>(null);
  const commit = () => {
    if (draft === null) return;
    const next = pageIndexFromInput(draft, pageCount);
    if (next !== null) onChange(next);
    setDraft(null);
  };
  return (
    <label className="flex items-center gap-1.5 text-sm text-muted-foreground">
      {t('Page')}
      <Input
        inputMode="numeric"
        aria-label={t('Page number')}
        className="h-7 w-16 text-right tabular-nums"
        value={draft ?? String(index + 1)}
        onChange={(event) => setDraft(event.target.value)}
        onBlur={commit}
        onKeyDown={(event) => {
          if (event.key === 'Enter') commit();
          if (event.key === 'Escape') setDraft(null);
        }}
      />
      <span className="tabular-nums">
        {t('of')} {format.count(pageCount)}
      </span>
    </label>
  );
}

const LineRow = memo(function LineRow({
  line,
  selected,
  ready,
  onSelect,
}: {
  line: LineRecord;
  selected: boolean;
  ready: boolean;
  onSelect: (id: string) => void;
}) {
  const { t } = useTranslate();
  const format = useFormat();
  return (
    <TableRow
      aria-selected={selected}
      data-line-id={line.id}
      onClick={() => onSelect(line.id)}
      className={cn('h-[34px] cursor-pointer', selected && 'bg-accent/40 hover:bg-accent/40')}
    >
      <TableCell className="font-mono text-[13px]">
        <span className="inline-flex items-center gap-1">
          {line.id}
          {ready && <ModelReadyMark />}
        </span>
      </TableCell>
      <FlagCell flag={line.hasGenotype} />
      <FlagCell flag={line.hasPhenotype} />
      <FlagCell flag={line.hasPedigree} />
      <TableCell className="text-right tabular-nums">{format.count(line.phenotypeObservations)}</TableCell>
      {TRAITS.map((trait) => (
        <TableCell key={trait.code} className="text-right tabular-nums" data-trait={trait.code}>
          {format.trait(trait.code, traitValue(line, trait.code))}
        </TableCell>
      ))}
      <TableCell className={cn(actionsClasses, selected && selectedActionsClasses)}>
        <div className="flex items-center gap-1.5">
          <Button
            variant="link"
            size="xs"
            className="px-0"
            onClick={(event) => {
              event.stopPropagation();
              onSelect(line.id);
            }}
          >
            {t('Profile')}
          </Button>
          <SlotLink slot="a" id={line.id} />
          <SlotLink slot="b" id={line.id} />
        </div>
      </TableCell>
    </TableRow>
  );
});

function FlagCell({ flag }: { flag: boolean }) {
  const { t } = useTranslate();
  return (
    <TableCell>
      <span className="inline-flex items-center gap-1.5">
        <StatusDot available={flag} />
        {/* On narrow tables the dot alone says it; the word stays for screen readers. */}
        <span className="@max-[52rem]/table:sr-only">{flag ? t('Yes') : t('No')}</span>
      </span>
    </TableCell>
  );
}

function SlotLink({ slot, id }: { slot: 'a' | 'b'; id: string }) {
  const { t } = useTranslate();
  const name = slot === 'a' ? t('Use as Parent A for {id}', { id }) : t('Use as Parent B for {id}', { id });
  // A tooltip of our own, not a native title: it closes when the row goes away.
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <Button asChild variant="outline" size="icon-xs" className="rounded-full text-[11px] font-semibold">
          <Link to={crossLabHref(slot, id)} aria-label={name} onClick={(event) => event.stopPropagation()}>
            {slot.toUpperCase()}
          </Link>
        </Button>
      </TooltipTrigger>
      <TooltipContent>{name}</TooltipContent>
    </Tooltip>
  );
}

function EmptyLines({ search, onClearFilters }: { search: string; onClearFilters: () => void }) {
  const { t } = useTranslate();
  return (
    <Card className="flex min-h-[400px] flex-col items-center justify-center gap-3 px-6 text-center">
      <SearchXIcon aria-hidden className="size-8 text-muted-foreground" />
      <h2 className="text-base font-semibold">
        {t('No lines match “')}
        {emptyStateQueryLabel(search)}”
      </h2>
      <p className="max-w-md text-sm text-muted-foreground">
        {t(
          'Check the LINE_ID or try a partial ID. Filters are narrowing the results; clearing them may help.',
        )}
      </p>
      <Button variant="outline" size="sm" onClick={onClearFilters}>
        {t('Clear filters')}
      </Button>
    </Card>
  );
}
