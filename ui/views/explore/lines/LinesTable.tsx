// The lines region: one page of ten filtered lines with their availability and trait means, or the empty state.
import { memo, type ReactNode } from 'react';
import { Link } from 'react-router';
import { SearchXIcon } from 'lucide-react';
import { useTranslate } from '@/i18n/language';
import type { LineRecord } from '@/services/reference-types';
import { Button } from '@/shell/ui/button';
import { Card } from '@/shell/ui/card';
import { cn } from '@/shell/ui/cn';
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from '@/shell/ui/table';
import { crossLabHref } from '../shared/links';
import { StatusDot } from '@/shell/status';
import { emptyStateQueryLabel, formatTraitValue, pageInfo, traitValue } from './line-filters';
import { TRAITS } from '@/services/traits';

interface LinesTableProps {
  rows: readonly LineRecord[];
  pageIndex: number;
  onPageChange: (index: number) => void;
  selectedId: string | null;
  onSelect: (id: string) => void;
  search: string;
  onClearFilters: () => void;
}

export function LinesTable({
  rows,
  pageIndex,
  onPageChange,
  selectedId,
  onSelect,
  search,
  onClearFilters,
}: LinesTableProps) {
  const { t } = useTranslate();
  if (rows.length === 0) return <EmptyLines search={search} onClearFilters={onClearFilters} />;

  const page = pageInfo(pageIndex, rows.length);
  const pageRows = rows.slice(page.start, page.end);
  return (
    <Card className="gap-0 overflow-hidden py-0">
      <div className="max-h-[calc(100vh-16rem)] min-h-0 overflow-y-auto">
        <Table>
          <TableHeader className="sticky top-0 z-10 bg-card">
            <TableRow className="hover:bg-transparent">
              <HeadCell>LINE_ID</HeadCell>
              <HeadCell>{t('Genotype')}</HeadCell>
              <HeadCell>{t('Phenotype')}</HeadCell>
              <HeadCell>{t('Pedigree')}</HeadCell>
              {TRAITS.map((trait) => (
                <HeadCell key={trait.code} className="min-w-[4.5rem] text-right whitespace-normal">
                  <span className="block">{t(trait.name)}</span>
                  <span className="block font-normal normal-case opacity-80">({trait.code})</span>
                </HeadCell>
              ))}
              <HeadCell>{t('Actions')}</HeadCell>
            </TableRow>
          </TableHeader>
          <TableBody>
            {pageRows.map((line) => (
              <LineRow key={line.id} line={line} selected={line.id === selectedId} onSelect={onSelect} />
            ))}
          </TableBody>
        </Table>
      </div>
      <div className="flex items-center justify-between gap-2 border-t border-border px-3 py-2">
        <p className="text-sm text-muted-foreground tabular-nums">
          {t('Rows')} {page.first}–{page.last}
        </p>
        <div className="flex gap-2">
          <Button
            variant="outline"
            size="sm"
            disabled={!page.hasPrevious}
            onClick={() => onPageChange(pageIndex - 1)}
          >
            {t('Previous')}
          </Button>
          <Button
            variant="outline"
            size="sm"
            disabled={!page.hasNext}
            onClick={() => onPageChange(pageIndex + 1)}
          >
            {t('Next')}
          </Button>
        </div>
      </div>
    </Card>
  );
}

function HeadCell({ className, children }: { className?: string; children: ReactNode }) {
  return (
    <TableHead
      scope="col"
      className={cn('text-xs leading-tight font-semibold tracking-wide uppercase', className)}
    >
      {children}
    </TableHead>
  );
}

const LineRow = memo(function LineRow({
  line,
  selected,
  onSelect,
}: {
  line: LineRecord;
  selected: boolean;
  onSelect: (id: string) => void;
}) {
  const { t } = useTranslate();
  return (
    <TableRow
      aria-selected={selected}
      className={cn('h-[34px]', selected && 'bg-accent/40 hover:bg-accent/40')}
    >
      <TableCell className="font-mono text-[13px]">{line.id}</TableCell>
      <FlagCell flag={line.hasGenotype} />
      <FlagCell flag={line.hasPhenotype} />
      <FlagCell flag={line.hasPedigree} />
      {TRAITS.map((trait) => (
        <TableCell key={trait.code} className="text-right tabular-nums">
          {formatTraitValue(trait.code, traitValue(line, trait.code))}
        </TableCell>
      ))}
      <TableCell>
        <div className="flex items-center gap-1.5">
          <Button variant="link" size="xs" className="px-0" onClick={() => onSelect(line.id)}>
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
        {flag ? t('Yes') : t('No')}
      </span>
    </TableCell>
  );
}

function SlotLink({ slot, id }: { slot: 'a' | 'b'; id: string }) {
  const { t } = useTranslate();
  const name = slot === 'a' ? t('Use as Parent A for {id}', { id }) : t('Use as Parent B for {id}', { id });
  return (
    <Button asChild variant="outline" size="icon-xs" className="rounded-full text-[11px] font-semibold">
      <Link to={crossLabHref(slot, id)} aria-label={name} title={name}>
        {slot.toUpperCase()}
      </Link>
    </Button>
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
