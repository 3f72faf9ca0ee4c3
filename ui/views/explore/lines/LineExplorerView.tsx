// Line Explorer: filter bar, the sorted and paged table of reference lines and the profile of one selected line.
import { memo, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useLocation, useNavigate, useSearchParams } from 'react-router';
import { ClipboardPasteIcon } from 'lucide-react';
import { useTranslate } from '@/i18n/language';
import { useFormat } from '@/i18n/use-format';
import type { LineRecord } from '@/services/reference-types';
import { useServices } from '@/shell/services-context';
import { useModelReady } from '@/shell/use-model-ready';
import { useViewRef, useViewState } from '@/shell/use-view-state';
import { useViewData } from '@/shell/view-data-loader';
import { Button } from '@/shell/ui/button';
import { SearchInput } from '@/shell/ui/input';
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '@/shell/ui/select';
import { FailureAlert, LoadingLine } from '@/shell/status';
import { PasteIdsDialog } from '../../shared/PasteIdsDialog';
import { PastedListChip } from '../../shared/PastedListChip';
import { BREED_DESIGNER_POOL_IDS } from '../../shared/view-state-keys';
import { useDataNotice } from '@/shell/data-notice';
import {
  DEFAULT_FILTERS,
  DEFAULT_SORT,
  PAGE_SIZE,
  filterLines,
  filtersAreDefault,
  searchKeys,
  selectedLine,
  sortLines,
  type LineFilters,
  type LineSort,
  type TriState,
} from './line-filters';
import { LinesTable } from './LinesTable';
import { LineProfile } from './LineProfile';
import { TraitRangeFilter } from './TraitRangeFilter';

const NO_LINES: readonly LineRecord[] = [];

/** `select` in the address picks the line whenever the query string changes; picking inside the view leaves the address alone. */
function useSelection(): [string | null, (id: string) => void] {
  const { search } = useLocation();
  const [params] = useSearchParams();
  const [selected, setSelected] = useViewState<string | null>('lines/selected', null);
  const seenSearch = useViewRef<string | null>('lines/seen-search', null);
  useEffect(() => {
    if (seenSearch.current === search) return;
    seenSearch.current = search;
    const wanted = params.get('select');
    if (wanted !== null) setSelected(wanted);
  }, [search, params, seenSearch, setSelected]);
  // Before the effect has run, the address already names the line to show.
  const fromAddress = seenSearch.current !== search ? params.get('select') : null;
  return [fromAddress ?? selected, setSelected];
}

function isTyping(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName);
}

export function LineExplorerView() {
  const { t } = useTranslate();
  const format = useFormat();
  const navigate = useNavigate();
  const { reference, views } = useServices();
  const { data, error } = useViewData(() => reference.allLines(), [reference]);
  const notice = useDataNotice();
  const modelReady = useModelReady();
  const lines = data ?? NO_LINES;
  const keys = useMemo(() => searchKeys(lines), [lines]);
  const [filters, setFilters] = useViewState<LineFilters>('lines/filters', DEFAULT_FILTERS);
  const [sort, setSort] = useViewState<LineSort>('lines/sort', DEFAULT_SORT);
  const [paging, setPaging] = useViewState('lines/paging', { index: 0, size: PAGE_SIZE as number });
  const [pasteOpen, setPasteOpen] = useState(false);
  const filtered = useMemo(
    () => filterLines(lines, filters, keys, modelReady),
    [lines, filters, keys, modelReady],
  );
  const sorted = useMemo(() => sortLines(filtered, sort), [filtered, sort]);

  const setPageIndex = useCallback(
    (index: number) => setPaging((current) => ({ ...current, index })),
    [setPaging],
  );

  const [selectedId, setSelectedId] = useSelection();
  const selected = selectedLine(filtered, lines, selectedId);
  const profileRef = useRef<HTMLElement>(null);
  const searchRef = useRef<HTMLInputElement>(null);
  const showProfile = useCallback(() => {
    // On narrow windows the profile sits below the table.
    requestAnimationFrame(() => {
      profileRef.current?.scrollIntoView({ block: 'nearest', behavior: 'smooth' });
      profileRef.current?.querySelector<HTMLElement>('[data-profile-heading]')?.focus();
    });
  }, []);
  const select = useCallback(
    (id: string) => {
      setSelectedId(id);
      requestAnimationFrame(() =>
        profileRef.current?.scrollIntoView({ block: 'nearest', behavior: 'smooth' }),
      );
    },
    [setSelectedId],
  );

  /** Arrow keys walk the sorted list; the page follows the selection. */
  const moveSelection = useCallback(
    (step: number) => {
      if (sorted.length === 0) return;
      const at = sorted.findIndex((line) => line.id === selectedId);
      const next = at < 0 ? 0 : Math.min(sorted.length - 1, Math.max(0, at + step));
      setSelectedId(sorted[next].id);
      setPageIndex(Math.floor(next / paging.size));
    },
    [sorted, selectedId, setSelectedId, setPageIndex, paging.size],
  );

  // "/" anywhere in the view (outside a text field) goes to the search.
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== '/' || event.ctrlKey || event.metaKey || event.altKey || isTyping(event.target))
        return;
      if (document.querySelector('[role="dialog"]')) return;
      event.preventDefault();
      searchRef.current?.focus();
    };
    document.addEventListener('keydown', onKeyDown);
    return () => document.removeEventListener('keydown', onKeyDown);
  }, []);

  // Stable handlers let the unchanged parts of the filter bar skip re-rendering on every keystroke.
  const update = useCallback(
    (changes: Partial<LineFilters>) => {
      setFilters((current) => ({ ...current, ...changes }));
      setPageIndex(0);
    },
    [setFilters, setPageIndex],
  );
  const clear = useCallback(() => {
    setFilters(DEFAULT_FILTERS);
    setPageIndex(0);
  }, [setFilters, setPageIndex]);
  const setGenotype = useCallback((genotype: TriState) => update({ genotype }), [update]);
  const setPhenotype = useCallback((phenotype: TriState) => update({ phenotype }), [update]);
  const setPedigree = useCallback((pedigree: TriState) => update({ pedigree }), [update]);
  const setModelReady = useCallback((modelReady: TriState) => update({ modelReady }), [update]);
  const changeSort = useCallback(
    (next: LineSort) => {
      setSort(next);
      setPageIndex(0);
    },
    [setSort, setPageIndex],
  );

  const usePastedAsPool = () => {
    if (!filters.ids) return;
    views.set(BREED_DESIGNER_POOL_IDS, [...filters.ids]);
    navigate('/breed-designer');
  };

  return (
    <div className="@container mx-auto flex w-full max-w-[1208px] flex-col gap-4">
      {error !== undefined ? (
        <FailureAlert text={error} />
      ) : (
        data === undefined && <LoadingLine text="Loading local reference data…" />
      )}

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
        <TriStateSelect label="Genotype" value={filters.genotype} onChange={setGenotype} />
        <TriStateSelect label="Phenotype" value={filters.phenotype} onChange={setPhenotype} />
        <TriStateSelect label="Pedigree" value={filters.pedigree} onChange={setPedigree} />
        {modelReady && (
          <TriStateSelect label="Model-ready" value={filters.modelReady} onChange={setModelReady} />
        )}
        <TraitRangeFilter ranges={filters.ranges} onChange={(ranges) => update({ ranges })} />
        <Button variant="outline" onClick={() => setPasteOpen(true)}>
          <ClipboardPasteIcon aria-hidden />
          {t('Paste IDs')}
        </Button>
        <Button variant="ghost" onClick={clear} disabled={filtersAreDefault(filters)}>
          {t('Clear')}
        </Button>
        <p className="ml-auto text-sm text-muted-foreground tabular-nums" aria-live="polite">
          {format.count(filtered.length)} {t('of')} {format.count(lines.length)} {t('lines')}
        </p>
      </div>

      {filters.ids && (
        <div className="-mt-2">
          <PastedListChip count={filters.ids.length} onClear={() => update({ ids: null })}>
            <Button variant="link" size="xs" className="px-0" onClick={usePastedAsPool}>
              {t('Use as Breed Designer pool')}
            </Button>
          </PastedListChip>
        </div>
      )}

      <div className="flex flex-col gap-4 @[72rem]:flex-row @[72rem]:items-start">
        <section aria-label={t('Lines table')} className="min-w-0 flex-1">
          <LinesTable
            rows={sorted}
            pageIndex={paging.index}
            pageSize={paging.size}
            onPageChange={setPageIndex}
            onPageSizeChange={(size) => setPaging({ index: 0, size })}
            sort={sort}
            onSortChange={changeSort}
            selectedId={selected?.id ?? null}
            onSelect={select}
            onMove={moveSelection}
            onOpen={showProfile}
            modelReady={modelReady}
            search={filters.search}
            onClearFilters={clear}
          />
        </section>
        <section
          ref={profileRef}
          aria-label={t('Line detail')}
          className="w-full shrink-0 @[72rem]:w-[420px]"
        >
          <LineProfile line={selected} notice={notice} lines={lines} modelReady={modelReady} />
        </section>
      </div>
      <PasteIdsDialog
        open={pasteOpen}
        onOpenChange={setPasteOpen}
        lines={lines}
        onApply={(ids) => update({ ids })}
      />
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
