// The workspace's query: search, source and status filters, sort order, layout and the list's figure columns.
import { useCallback, useMemo, useState } from 'react';
import { useKeptPerProgramme } from '@/shell/use-kept-per-programme';
import { useViewState } from '@/shell/use-view-state';
import { useModelledTraits } from '@/programme/trait-table-context';
import { keptWorkspaceColumns } from './workspace-columns';
import {
  initialColumns,
  nextColumnSort,
  type ColumnSort,
  type Layout,
  type ListColumn,
  type SortKey,
  type SourceFilter,
  type StatusFilter,
} from './workspace-logic';

export function useWorkspaceFilters() {
  const [search, setSearch] = useState('');
  const [source, setSource] = useState<SourceFilter>('all');
  const [status, setStatus] = useState<StatusFilter>('all');
  const [sort, setSortKey] = useState<SortKey>('created-newest');
  const [layout, setLayout] = useState<Layout>('list');
  const traits = useModelledTraits();
  // The breeder chose which figures to read the list by: kept per programme, across restarts too.
  const [columns, setColumns] = useViewState<readonly ListColumn[]>('candidates/columns', () =>
    initialColumns(traits),
  );
  const kept = useMemo(() => keptWorkspaceColumns(traits), [traits]);
  useKeptPerProgramme(kept, columns, setColumns);
  /** A column header's order, which the toolbar's order only breaks ties of; choosing a toolbar order drops it. */
  const [columnSort, setColumnSort] = useState<ColumnSort | null>(null);
  const setSort = useCallback((next: SortKey) => {
    setSortKey(next);
    setColumnSort(null);
  }, []);
  const sortByColumn = useCallback(
    (column: ListColumn) => setColumnSort((current) => nextColumnSort(current, column)),
    [],
  );
  /** Drops the search and both filters, so every candidate is in view again. */
  const showAll = useCallback(() => {
    setSearch('');
    setSource('all');
    setStatus('all');
  }, []);
  return {
    search,
    source,
    status,
    sort,
    layout,
    columns,
    columnSort,
    setSearch,
    setSource,
    setStatus,
    setSort,
    setLayout,
    setColumns,
    sortByColumn,
    showAll,
  };
}

export type WorkspaceFilters = ReturnType<typeof useWorkspaceFilters>;
