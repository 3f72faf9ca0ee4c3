// Line Explorer's query, kept across visits: the filters, the sort and the page, and the lines they leave.
import { useCallback, useMemo } from 'react';
import type { LineRecord } from '@/services/reference-types';
import { programmeHasYears, yearSpan } from '@/services/line-year';
import { useViewState } from '@/shell/use-view-state';
import {
  DEFAULT_FILTERS,
  DEFAULT_SORT,
  PAGE_SIZE,
  filterLines,
  searchKeys,
  sortLines,
  type LineFilters,
  type LineSort,
  type TriState,
} from './line-filters';

export function useLineQuery(lines: readonly LineRecord[], modelReady: ReadonlySet<string> | undefined) {
  const keys = useMemo(() => searchKeys(lines), [lines]);
  const [filters, setFilters] = useViewState<LineFilters>('lines/filters', DEFAULT_FILTERS);
  const [sort, setSort] = useViewState<LineSort>('lines/sort', DEFAULT_SORT);
  const [paging, setPaging] = useViewState('lines/paging', { index: 0, size: PAGE_SIZE as number });
  // The model's own values as extra columns: off until the breeder asks for them.
  const [showBreedingValues, setShowBreedingValues] = useViewState('lines/breeding-values', false);
  const filtered = useMemo(
    () => filterLines(lines, filters, keys, modelReady),
    [lines, filters, keys, modelReady],
  );
  const sorted = useMemo(() => sortLines(filtered, sort), [filtered, sort]);
  // Null when the programme keeps no years: then no year column or filter is offered.
  const years = useMemo(() => (programmeHasYears(lines) ? { span: yearSpan(lines) } : null), [lines]);

  const setPageIndex = useCallback(
    (index: number) => setPaging((current) => ({ ...current, index })),
    [setPaging],
  );
  const setPageSize = useCallback((size: number) => setPaging({ index: 0, size }), [setPaging]);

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
  const setFromYear = useCallback((fromYear: number | null) => update({ fromYear }), [update]);
  const changeSort = useCallback(
    (next: LineSort) => {
      setSort(next);
      setPageIndex(0);
    },
    [setSort, setPageIndex],
  );

  return {
    filters,
    sort,
    paging,
    filtered,
    sorted,
    years,
    showBreedingValues,
    setShowBreedingValues,
    update,
    clear,
    setGenotype,
    setPhenotype,
    setPedigree,
    setModelReady,
    setFromYear,
    changeSort,
    setPageIndex,
    setPageSize,
  };
}

export type LineQuery = ReturnType<typeof useLineQuery>;
