// The Candidate Workspace: saved candidates searched, filtered, sorted, reviewed, compared, exported and edited.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { useTranslate } from '@/i18n/language';
import { useTraits } from '@/programme/trait-table-context';
import type { Candidate } from '@/services/candidate-types';
import { useServices } from '@/shell/services-context';
import { AlertLine } from '@/views/decide/shared/AlertLine';
import { noticeText } from '@/shell/notice';
import { CandidateDetail, type DetailActions } from './CandidateDetail';
import { CandidateListPanel } from './CandidateListPanel';
import { CompareDialog } from './CompareDialog';
import { ComparisonBar, WorkspaceToolbar } from './WorkspaceToolbar';
import { useAlive } from './use-alive';
import { useCandidateChanges } from './use-candidate-changes';
import { useCandidateExport } from './use-candidate-export';
import { useCandidateList } from './use-candidate-list';
import { useCreateCandidate } from './use-create-candidate';
import { useNotesEditor } from './use-notes-editor';
import { useWorkspaceFilters } from './use-workspace-filters';
import { WorkspaceDialogs } from './WorkspaceDialogs';
import {
  comparedCandidates,
  keptSelection,
  toggleComparison,
  filterCandidates,
  sortByColumn,
  sortCandidates,
  listColumns,
  toggleColumn,
} from './workspace-logic';

const SESSION_MEMORY = 'session-memory';

export function CandidateWorkspaceView() {
  const { t } = useTranslate();
  const navigate = useNavigate();
  const location = useLocation();
  const services = useServices();
  const store = services.candidates;
  const alive = useAlive();

  const filters = useWorkspaceFilters();
  const { search, source, status, sort, layout, columnSort, showAll } = filters;
  const { list, loading, loadError, comparison, setComparison, load } = useCandidateList(store, alive);
  const traits = useTraits();
  // Every trait of the programme, and any a saved candidate holds that the programme lacks.
  const offeredColumns = useMemo(() => listColumns(traits, list), [traits, list]);
  // The chosen columns the list can show, in its order.
  const columns = useMemo(
    () => offeredColumns.filter((column) => filters.columns.includes(column)),
    [filters.columns, offeredColumns],
  );
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [compared, setCompared] = useState<Candidate[] | null>(null);

  const notes = useNotesEditor(store, load, alive);
  const creation = useCreateCandidate({ store, load, alive, showAll, select: setSelectedId });
  const changes = useCandidateChanges({
    store,
    load,
    alive,
    onRemoved: (id) => setSelectedId((current) => (current === id ? null : current)),
  });
  const { exporting, exportNotice, runExport } = useCandidateExport(services, alive);

  // `?select=ID` (a link from Breed Designer) shows that candidate, whatever the filters were.
  const requested = new URLSearchParams(location.search).get('select');
  useEffect(() => {
    void load().then((loaded) => {
      if (!requested || !loaded?.some((candidate) => candidate.id === requested)) return;
      showAll();
      setSelectedId(requested);
    });
  }, [load, requested, showAll]);

  // Sorted once per list and order; each keystroke or filter change only filters (same order either way).
  const sorted = useMemo(() => {
    const ordered = sortCandidates(list, sort);
    return columnSort ? sortByColumn(ordered, columnSort) : ordered;
  }, [list, sort, columnSort]);
  const visible = useMemo(
    () => filterCandidates(sorted, { search, source, status }),
    [sorted, search, source, status],
  );

  // The selection follows the visible list: kept while visible, else the first visible candidate.
  const effectiveSelection = keptSelection(selectedId, visible);
  if (effectiveSelection !== selectedId) setSelectedId(effectiveSelection);
  const selected = visible.find((candidate) => candidate.id === effectiveSelection) ?? null;

  const ticked = useMemo(() => comparedCandidates(comparison, list), [comparison, list]);
  const toggleCompared = useCallback(
    (id: string) => setComparison((current) => toggleComparison(current, id)),
    [setComparison],
  );

  const { open: openNotes } = notes;
  const { changeStatus, changeTags, askDelete, changingStatus, changingTags } = changes;
  const actions: DetailActions = useMemo(
    () => ({
      select: (candidate) => setSelectedId(candidate.id),
      editNotes: openNotes,
      openInCrossLab: (candidate) =>
        navigate(
          `/cross-lab?a=${encodeURIComponent(candidate.parentA)}&b=${encodeURIComponent(candidate.parentB)}`,
        ),
      viewPedigree: () => navigate('/pedigree'),
      exportOne: (candidate, format) => void runExport([candidate], format, 'one'),
      changeStatus: (candidate, next) => void changeStatus(candidate, next),
      changeTags: (candidate, tags) => void changeTags(candidate, tags),
      askDelete,
      changingStatus,
      changingTags,
    }),
    [navigate, openNotes, changeStatus, changingStatus, changeTags, changingTags, askDelete, runExport],
  );

  return (
    <div className="flex flex-col gap-4">
      <div className="grid items-start gap-4 xl:grid-cols-[minmax(0,1fr)_320px]">
        <section aria-label={t('Candidate workspace')} className="flex min-w-0 flex-col gap-3">
          <WorkspaceToolbar
            search={search}
            status={status}
            source={source}
            sort={sort}
            layout={layout}
            canExportVisible={visible.length > 0 && !exporting}
            onSearch={filters.setSearch}
            onStatus={filters.setStatus}
            onSource={filters.setSource}
            onSort={filters.setSort}
            onLayout={filters.setLayout}
            onClearFilters={showAll}
            onExportVisible={(format) => void runExport(visible, format, 'visible')}
            onCreate={creation.open}
            offeredColumns={offeredColumns}
            columns={columns}
            onToggleColumn={(column) =>
              filters.setColumns((current) => toggleColumn(current, column, offeredColumns))
            }
          />
          {exportNotice !== null && (
            <p role="status" className="text-sm break-all text-muted-foreground">
              {noticeText(exportNotice, t)}
            </p>
          )}
          <ComparisonBar
            count={ticked.length}
            anySelected={comparison.length > 0}
            loading={loading}
            onCompare={() => setCompared(ticked)}
            onClear={() => setComparison([])}
          />
          <CandidateListPanel
            layout={layout}
            queryKey={`${layout}|${sort}|${columnSort?.column}|${columnSort?.direction}|${status}|${source}|${search}`}
            visible={visible}
            anySaved={list.length > 0}
            selectedId={effectiveSelection}
            comparison={comparison}
            loading={loading}
            loadError={loadError}
            actions={actions}
            onToggleComparison={toggleCompared}
            onRetry={() => void load()}
            columns={columns}
            columnSort={columnSort}
            onSortColumn={filters.sortByColumn}
          />
          {changes.deleteError !== null && <AlertLine>{noticeText(changes.deleteError, t)}</AlertLine>}
          {changes.statusError !== null && <AlertLine>{noticeText(changes.statusError, t)}</AlertLine>}
        </section>
        {/* Beside the list from 1280 px, it stays in view while the list scrolls and scrolls on its own. */}
        <aside
          aria-label={t('Selected candidate details')}
          className="min-w-0 xl:sticky xl:top-0 xl:max-h-[calc(100dvh-8rem)] xl:overflow-y-auto"
        >
          <CandidateDetail candidate={selected} actions={actions} />
        </aside>
      </div>
      <footer className="text-xs text-muted-foreground">
        {store.backend === SESSION_MEMORY
          ? t('Browser preview · candidates are stored in session memory and reset on reload.')
          : t('Stored locally in a SQLite workspace on this device.')}
      </footer>

      <WorkspaceDialogs notes={notes} creation={creation} changes={changes} />
      <CompareDialog candidates={compared} onClose={() => setCompared(null)} />
    </div>
  );
}
