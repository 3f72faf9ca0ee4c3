// Line Explorer's filter bar: search, the yes/no/any flags, trait ranges, a pasted id list, and the count left.
import { memo, type RefObject } from 'react';
import { ClipboardPasteIcon } from 'lucide-react';
import { useTranslate } from '@/i18n/language';
import { useFormat } from '@/i18n/use-format';
import { Button } from '@/shell/ui/button';
import { SearchInput } from '@/shell/ui/input';
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '@/shell/ui/select';
import { PastedListChip } from '../../shared/PastedListChip';
import { RemovedListStatus } from '../../shared/RemovedListStatus';
import { YearFromField } from '../../shared/YearFromField';
import { BREED_DESIGNER_POOL_LIMIT } from '../../shared/view-state-keys';
import { filtersAreDefault, type TriState } from './line-filters';
import { TraitRangeFilter } from './TraitRangeFilter';
import type { LineQuery } from './use-line-query';

interface LineFilterBarProps {
  query: LineQuery;
  lineCount: number;
  /** Whether the model-ready set is known, so its filter can be offered. */
  modelReadyKnown: boolean;
  searchRef: RefObject<HTMLInputElement | null>;
  onPaste: () => void;
  /** Hands the filtered rows to Breed Designer as its pool. */
  onUseAsPool: () => void;
  onClearPasted: () => void;
  /** Brings back the pasted list just removed; absent when there is none to bring back. */
  onUndoClearPasted?: () => void;
}

export function LineFilterBar({
  query,
  lineCount,
  modelReadyKnown,
  searchRef,
  onPaste,
  onUseAsPool,
  onClearPasted,
  onUndoClearPasted,
}: LineFilterBarProps) {
  const { t } = useTranslate();
  const format = useFormat();
  const { filters, filtered, update, clear } = query;
  return (
    <>
      <div className="flex flex-wrap items-center gap-2" role="search">
        <SearchInput
          ref={searchRef}
          wrapperClassName="w-48"
          type="search"
          value={filters.search}
          onChange={(event) => update({ search: event.target.value })}
          placeholder={t('Search LINE_ID')}
          aria-label={t('Search LINE_ID')}
          aria-keyshortcuts="/"
        />
        <TriStateSelect label="Genotype" value={filters.genotype} onChange={query.setGenotype} />
        <TriStateSelect label="Phenotype" value={filters.phenotype} onChange={query.setPhenotype} />
        <TriStateSelect label="Pedigree" value={filters.pedigree} onChange={query.setPedigree} />
        {modelReadyKnown && (
          <TriStateSelect label="Model-ready" value={filters.modelReady} onChange={query.setModelReady} />
        )}
        <TraitRangeFilter ranges={filters.ranges} onChange={(ranges) => update({ ranges })} />
        {query.years && (
          <YearFromField
            value={filters.fromYear ?? null}
            span={query.years.span}
            onChange={query.setFromYear}
          />
        )}
        <Button variant="outline" onClick={onPaste}>
          <ClipboardPasteIcon aria-hidden />
          {t('Paste IDs')}
        </Button>
        <Button variant="ghost" onClick={clear} disabled={filtersAreDefault(filters)}>
          {t('Clear')}
        </Button>
        <p className="ml-auto text-sm text-muted-foreground tabular-nums" aria-live="polite">
          {format.count(filtered.length)} {t('of')} {format.count(lineCount)} {t('lines')}
        </p>
      </div>

      <div className="-mt-2 flex flex-wrap items-center gap-x-4 gap-y-1">
        {filters.ids && <PastedListChip count={filters.ids.length} onClear={onClearPasted} />}
        {onUndoClearPasted && <RemovedListStatus onUndo={onUndoClearPasted} />}
        <Button
          variant="outline"
          size="xs"
          aria-pressed={query.showBreedingValues}
          onClick={() => query.setShowBreedingValues(!query.showBreedingValues)}
        >
          {t('Breeding value columns')}
        </Button>
        <p className="flex items-center gap-2 text-sm text-muted-foreground">
          <Button
            variant="link"
            size="xs"
            className="px-0"
            onClick={onUseAsPool}
            disabled={filtered.length === 0 || filtered.length > BREED_DESIGNER_POOL_LIMIT}
          >
            {t('Use these {count} lines as Breed Designer pool', { count: format.count(filtered.length) })}
          </Button>
          <span>{t('(at most {limit} lines)', { limit: format.count(BREED_DESIGNER_POOL_LIMIT) })}</span>
        </p>
      </div>
    </>
  );
}

const TriStateSelect = memo(function TriStateSelect({
  label,
  value,
  onChange,
}: {
  label: string;
  value: TriState;
  onChange: (value: TriState) => void;
}) {
  const { t } = useTranslate();
  return (
    <Select value={value} onValueChange={(next) => onChange(next as TriState)}>
      <SelectTrigger aria-label={t(label)} className="min-w-32">
        <span className="text-muted-foreground">{t(label)}</span>
        <SelectValue />
      </SelectTrigger>
      <SelectContent>
        <SelectItem value="any">{t('Any')}</SelectItem>
        <SelectItem value="yes">{t('Yes')}</SelectItem>
        <SelectItem value="no">{t('No')}</SelectItem>
      </SelectContent>
    </Select>
  );
});
