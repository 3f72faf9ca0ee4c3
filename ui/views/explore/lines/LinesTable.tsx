// The lines region: one page of the sorted, filtered lines with their availability and trait means, or the empty state.
import type { KeyboardEvent, ReactNode } from 'react';
import { ArrowDownIcon, ArrowUpIcon, SearchXIcon } from 'lucide-react';
import { useTranslate } from '@/i18n/language';
import type { LineRecord } from '@/services/reference-types';
import { useTraits } from '@/programme/trait-table-context';
import { traitLabel } from '@/programme/traits';
import { Button } from '@/shell/ui/button';
import { Card } from '@/shell/ui/card';
import { cn } from '@/shell/ui/cn';
import { Table, TableBody, TableHead, TableHeader, TableRow } from '@/shell/ui/table';
import { emptyStateQueryLabel, nextSort, pageInfo, type LineSort, type SortColumn } from './line-filters';
import { LineRow, actionsClasses } from './LineRow';
import { LinesPager } from './LinesPager';
import { BreedingValueHeads, usePageBreedingValues } from './BreedingValueColumns';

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
  /** The programme keeps each line's year: it gets a column. */
  showYear?: boolean;
  /** The model's breeding values as columns, for the lines of the page. */
  showBreedingValues?: boolean;
}

export function LinesTable(props: LinesTableProps) {
  const { rows, pageIndex, pageSize, selectedId, onSelect, sort, onSortChange } = props;
  const { t } = useTranslate();
  const traits = useTraits();
  // A page beyond the end (the list shrank) shows the last page.
  const lastIndex = Math.max(0, Math.ceil(rows.length / pageSize) - 1);
  const index = Math.min(pageIndex, lastIndex);
  const page = pageInfo(index, rows.length, pageSize);
  const pageRows = rows.slice(page.start, page.end);
  const breeding = usePageBreedingValues(pageRows, props.showBreedingValues === true);
  if (rows.length === 0) return <EmptyLines search={props.search} onClearFilters={props.onClearFilters} />;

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
              {props.showYear && sortHead('year', t('Year'), 'text-right')}
              {traits.map((trait) =>
                sortHead(
                  trait.code,
                  <>
                    {/* Beside the profile at 1024 px the table is narrow: a short name keeps every column in view. */}
                    <span className="block">
                      <ColumnName
                        full={traitLabel(t, trait, 'name')}
                        short={traitLabel(t, trait, 'shortName')}
                      />
                    </span>
                    <span className="block font-normal normal-case opacity-80">({trait.code})</span>
                  </>,
                  'min-w-[4.5rem] text-right whitespace-normal',
                ),
              )}
              {breeding.values !== null && !breeding.failed && <BreedingValueHeads />}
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
                showYear={props.showYear === true}
                breedingValues={
                  breeding.values === null || breeding.failed
                    ? null
                    : (breeding.values?.get(line.id) ?? undefined)
                }
                onSelect={onSelect}
              />
            ))}
          </TableBody>
        </Table>
      </div>
      <LinesPager
        page={page}
        index={index}
        pageSize={pageSize}
        onPageChange={props.onPageChange}
        onPageSizeChange={props.onPageSizeChange}
      />
    </Card>
  );
}

const headClasses = 'text-xs leading-tight font-semibold tracking-wide uppercase';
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
