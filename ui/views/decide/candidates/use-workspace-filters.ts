// The workspace's query: search, source and status filters, sort order and layout.
import { useCallback, useState } from 'react';
import type { Layout, SortKey, SourceFilter, StatusFilter } from './workspace-logic';

export function useWorkspaceFilters() {
  const [search, setSearch] = useState('');
  const [source, setSource] = useState<SourceFilter>('all');
  const [status, setStatus] = useState<StatusFilter>('all');
  const [sort, setSort] = useState<SortKey>('created-newest');
  const [layout, setLayout] = useState<Layout>('list');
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
    setSearch,
    setSource,
    setStatus,
    setSort,
    setLayout,
    showAll,
  };
}

export type WorkspaceFilters = ReturnType<typeof useWorkspaceFilters>;
