// Line Explorer: filter bar, the paged table of reference lines and the profile of one selected line.
import { memo, useCallback, useMemo, useRef, useState } from 'react';
import { useLocation, useSearchParams } from 'react-router';
import { useTranslate } from '@/i18n/language';
import type { LineRecord } from '@/services/reference-types';
import { useServices } from '@/shell/services-context';
import { useViewData } from '@/shell/view-data-loader';
import { Button } from '@/shell/ui/button';
import { SearchInput } from '@/shell/ui/input';
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '@/shell/ui/select';
import { FailureAlert, LoadingLine } from '@/shell/status';
import { useDataNotice } from '../shared/data-notice';
import {
  DEFAULT_FILTERS,
  filterLines,
  filtersAreDefault,
  searchKeys,
  selectedLine,
  type LineFilters,
  type TriState,
} from './line-filters';
import { LinesTable } from './LinesTable';
import { LineProfile } from './LineProfile';

const NO_LINES: readonly LineRecord[] = [];

/** `select` in the address picks the line whenever the query string changes; picking inside the view leaves the address alone. */
function useSelection(): [string | null, (id: string) => void] {
  const { search } = useLocation();
  const [params] = useSearchParams();
  const [state, setState] = useState(() => ({ search, id: params.get('select') }));
  let current = state;
  if (state.search !== search) {
    current = { search, id: params.get('select') ?? state.id };
    setState(current);
  }
  const choose = useCallback((id: string) => setState((previous) => ({ ...previous, id })), []);
  return [current.id, choose];
}

export function LineExplorerView() {
  const { t } = useTranslate();
  const { reference } = useServices();
  const { data, error } = useViewData(() => reference.allLines(), [reference]);
  const notice = useDataNotice();
  const lines = data ?? NO_LINES;
  const keys = useMemo(() => searchKeys(lines), [lines]);
  const [filters, setFilters] = useState<LineFilters>(DEFAULT_FILTERS);
  const filtered = useMemo(() => filterLines(lines, filters, keys), [lines, filters, keys]);

  // Every filter edit and the arrival of the data start again on the first page.
  const [paging, setPaging] = useState({ lines, index: 0 });
  const pageIndex = paging.lines === lines ? paging.index : 0;
  const setPageIndex = useCallback((index: number) => setPaging({ lines, index }), [lines]);

  const [selectedId, setSelectedId] = useSelection();
  const selected = selectedLine(filtered, lines, selectedId);
  const profileRef = useRef<HTMLElement>(null);
  const select = useCallback(
    (id: string) => {
      setSelectedId(id);
      // On narrow windows the profile sits below the table.
      requestAnimationFrame(() =>
        profileRef.current?.scrollIntoView({ block: 'nearest', behavior: 'smooth' }),
      );
    },
    [setSelectedId],
  );

  // Stable handlers let the unchanged parts of the filter bar skip re-rendering on every keystroke.
  const update = useCallback(
    (changes: Partial<LineFilters>) => {
      setFilters((current) => ({ ...current, ...changes }));
      setPageIndex(0);
    },
    [setPageIndex],
  );
  const clear = useCallback(() => {
    setFilters(DEFAULT_FILTERS);
    setPageIndex(0);
  }, [setPageIndex]);
  const setGenotype = useCallback((genotype: TriState) => update({ genotype }), [update]);
  const setPhenotype = useCallback((phenotype: TriState) => update({ phenotype }), [update]);
  const setPedigree = useCallback((pedigree: TriState) => update({ pedigree }), [update]);

  return (
    <div className="@container mx-auto flex w-full max-w-[1208px] flex-col gap-4">
      {error !== undefined ? (
        <FailureAlert text={error} />
      ) : (
        data === undefined && <LoadingLine text="Loading local reference data…" />
      )}

      <div className="flex flex-wrap items-center gap-2" role="search">
        <SearchInput
          wrapperClassName="w-48"
          type="search"
          value={filters.search}
          onChange={(event) => update({ search: event.target.value })}
          placeholder={t('Search LINE_ID')}
          aria-label={t('Search LINE_ID')}
        />
        <TriStateSelect label="Genotype" value={filters.genotype} onChange={setGenotype} />
        <TriStateSelect label="Phenotype" value={filters.phenotype} onChange={setPhenotype} />
        <TriStateSelect label="Pedigree" value={filters.pedigree} onChange={setPedigree} />
        <Button variant="ghost" onClick={clear} disabled={filtersAreDefault(filters)}>
          {t('Clear')}
        </Button>
        <p className="ml-auto text-sm text-muted-foreground tabular-nums" aria-live="polite">
          {filtered.length.toLocaleString()} {t('of')} {lines.length.toLocaleString()} {t('lines')}
        </p>
      </div>

      <div className="flex flex-col gap-4 @[72rem]:flex-row @[72rem]:items-start">
        <section aria-label={t('Lines table')} className="min-w-0 flex-1">
          <LinesTable
            rows={filtered}
            pageIndex={pageIndex}
            onPageChange={setPageIndex}
            selectedId={selected?.id ?? null}
            onSelect={select}
            search={filters.search}
            onClearFilters={clear}
          />
        </section>
        <section
          ref={profileRef}
          aria-label={t('Line detail')}
          className="w-full shrink-0 @[72rem]:w-[420px]"
        >
          <LineProfile line={selected} notice={notice} />
        </section>
      </div>
    </div>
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
