// The Candidate Workspace: saved candidates searched, filtered, sorted, reviewed, compared, exported and edited.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { Loader2Icon, RotateCwIcon } from 'lucide-react';
import { useTranslate } from '@/i18n/language';
import type { Candidate, CandidateUpdate, ReviewStatus } from '@/services/candidate-types';
import { exportCandidates, type ExportFormat, type ExportScope } from '@/services/candidate-export';
import { useServices } from '@/shell/services-context';
import { Button } from '@/shell/ui/button';
import { AlertLine } from '@/views/decide/shared/AlertLine';
import { EMPTY_CANDIDATE_FORM, formTags, type CandidateForm } from '@/views/decide/shared/candidate-form';
import { CandidateFormDialog } from '@/views/decide/shared/CandidateFormDialog';
import { failureNotice, noticeText, saveFailureNotice, type Notice } from '@/shell/notice';
import { saveOutcomeNotice } from '@/shell/save-outcome';
import { CandidateDetail, type DetailActions } from './CandidateDetail';
import { CandidateList } from './CandidateList';
import { CompareDialog } from './CompareDialog';
import { DeleteCandidateDialog } from './DeleteCandidateDialog';
import { EditNotesDialog, type NotesForm } from './EditNotesDialog';
import { ComparisonBar, WorkspaceToolbar } from './WorkspaceToolbar';
import {
  comparedCandidates,
  keptSelection,
  pruneComparison,
  toggleComparison,
  filterCandidates,
  sortCandidates,
  type Layout,
  type SortKey,
  type SourceFilter,
  type StatusFilter,
} from './workspace-logic';

const SESSION_MEMORY = 'session-memory';

/** A busy flag for one operation: state to render it, a ref so a second click in the same tick is ignored. */
function useBusy(): [boolean, () => boolean, () => void] {
  const [busy, setBusy] = useState(false);
  const ref = useRef(false);
  const begin = useCallback(() => {
    if (ref.current) return false;
    ref.current = true;
    setBusy(true);
    return true;
  }, []);
  const end = useCallback(() => {
    ref.current = false;
    setBusy(false);
  }, []);
  return [busy, begin, end];
}

function sameIds(a: readonly string[], b: readonly string[]): boolean {
  return a.length === b.length && a.every((id, index) => id === b[index]);
}

export function CandidateWorkspaceView() {
  const { t } = useTranslate();
  const navigate = useNavigate();
  const location = useLocation();
  const services = useServices();
  const store = services.candidates;

  const [list, setList] = useState<Candidate[]>([]);
  const [loading, setLoading] = useState(true);
  const [loadError, setLoadError] = useState<Notice | null>(null);
  const [search, setSearch] = useState('');
  const [source, setSource] = useState<SourceFilter>('all');
  const [status, setStatus] = useState<StatusFilter>('all');
  const [sort, setSort] = useState<SortKey>('created-newest');
  const [layout, setLayout] = useState<Layout>('list');
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [comparison, setComparison] = useState<string[]>([]);

  const [notesForm, setNotesForm] = useState<NotesForm | null>(null);
  const [createOpen, setCreateOpen] = useState(false);
  const [createForm, setCreateForm] = useState<CandidateForm>(EMPTY_CANDIDATE_FORM);
  const [deleteTarget, setDeleteTarget] = useState<Candidate | null>(null);
  const [compared, setCompared] = useState<Candidate[] | null>(null);

  const [savingNotes, beginNotes, endNotes] = useBusy();
  const [creating, beginCreate, endCreate] = useBusy();
  const [deleting, beginDelete, endDelete] = useBusy();
  const [changingStatus, beginStatus, endStatus] = useBusy();
  const [changingTags, beginTags, endTags] = useBusy();
  const [exporting, beginExport, endExport] = useBusy();
  const [deleteError, setDeleteError] = useState<Notice | null>(null);
  const [statusError, setStatusError] = useState<Notice | null>(null);
  const [exportNotice, setExportNotice] = useState<Notice | null>(null);

  // A dismissed Create form must not receive the message of the save it started.
  const createForms = useRef(0);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  /** Replaces the whole list from the store; the view never edits its copy in place. */
  const load = useCallback(async (): Promise<Candidate[] | null> => {
    setLoadError(null);
    setLoading(true);
    try {
      const loaded = await store.list();
      if (!alive.current) return null;
      setList(loaded);
      setComparison((current) => {
        const kept = pruneComparison(current, loaded);
        return sameIds(kept, current) ? current : kept;
      });
      return loaded;
    } catch (error) {
      if (alive.current) setLoadError(failureNotice('Failed to load candidates. ', error));
      return null;
    } finally {
      if (alive.current) setLoading(false);
    }
  }, [store]);

  // `?select=ID` (a link from Breed Designer) shows that candidate, whatever the filters were.
  const requested = new URLSearchParams(location.search).get('select');
  useEffect(() => {
    void load().then((loaded) => {
      if (!requested || !loaded?.some((candidate) => candidate.id === requested)) return;
      setSearch('');
      setSource('all');
      setStatus('all');
      setSelectedId(requested);
    });
  }, [load, requested]);

  // Sorted once per list and order; each keystroke or filter change only filters (same order either way).
  const sorted = useMemo(() => sortCandidates(list, sort), [list, sort]);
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
    [],
  );

  /** Saves one change of the detail or a row menu at once; a refusal shows above the list. */
  const applyChange = useCallback(
    async (
      candidate: Candidate,
      changes: CandidateUpdate,
      failureText: string,
      [begin, end]: readonly [() => boolean, () => void],
    ) => {
      if (!begin()) return;
      setStatusError(null);
      try {
        await store.update(candidate.id, changes);
        await load();
      } catch (error) {
        if (alive.current) setStatusError(failureNotice(failureText, error));
      } finally {
        end();
      }
    },
    [store, load],
  );

  const changeStatus = useCallback(
    (candidate: Candidate, next: string) =>
      applyChange(candidate, { reviewStatus: next as ReviewStatus }, 'Could not update status. ', [
        beginStatus,
        endStatus,
      ]),
    [applyChange, beginStatus, endStatus],
  );

  const changeTags = useCallback(
    (candidate: Candidate, tags: string[]) =>
      applyChange(candidate, { tags }, 'Could not update tags. ', [beginTags, endTags]),
    [applyChange, beginTags, endTags],
  );

  const runExport = useCallback(
    async (chosen: readonly Candidate[], format: ExportFormat, scope: ExportScope) => {
      if (!beginExport()) return;
      setExportNotice(null);
      try {
        const outcome = await exportCandidates(services, chosen, format, scope);
        if (alive.current) setExportNotice(saveOutcomeNotice(outcome));
      } catch (error) {
        if (alive.current) setExportNotice(failureNotice('Could not export. ', error));
      } finally {
        endExport();
      }
    },
    [services, beginExport, endExport],
  );

  const actions: DetailActions = useMemo(
    () => ({
      select: (candidate) => setSelectedId(candidate.id),
      editNotes: (candidate) =>
        setNotesForm({
          candidateId: candidate.id,
          candidateName: candidate.name,
          text: candidate.notes,
          message: null,
        }),
      openInCrossLab: (candidate) =>
        navigate(
          `/cross-lab?a=${encodeURIComponent(candidate.parentA)}&b=${encodeURIComponent(candidate.parentB)}`,
        ),
      viewPedigree: () => navigate('/pedigree'),
      exportOne: (candidate, format) => void runExport([candidate], format, 'one'),
      changeStatus: (candidate, next) => void changeStatus(candidate, next),
      changeTags: (candidate, tags) => void changeTags(candidate, tags),
      askDelete: (candidate) => setDeleteTarget(candidate),
      changingStatus,
      changingTags,
    }),
    [navigate, changeStatus, changingStatus, changeTags, changingTags, runExport],
  );

  const saveNotes = async () => {
    const form = notesForm;
    if (!form || !beginNotes()) return;
    setNotesForm((current) => current && { ...current, message: null });
    let message: Notice | null = null;
    try {
      const updated = await store.update(form.candidateId, { notes: form.text.trim() });
      if (updated) {
        setNotesForm(null);
        void load();
      } else {
        message = {
          text: 'Could not save notes. ',
          reason: { message: 'This candidate no longer exists.', translate: true },
        };
      }
    } catch (error) {
      message = failureNotice('Could not save notes. ', error);
    } finally {
      endNotes();
    }
    if (message && alive.current) setNotesForm((current) => current && { ...current, message });
  };

  const create = async () => {
    if (!beginCreate()) return;
    const form = createForm;
    const formNumber = createForms.current;
    setCreateForm((current) => ({ ...current, message: null }));
    try {
      const created = await store.create({
        name: form.name,
        parentA: form.parentA,
        parentB: form.parentB,
        notes: form.notes,
        source: 'manual',
        reviewStatus: form.reviewStatus,
        tags: formTags(form),
      });
      setSearch('');
      setSource('all');
      setStatus('all');
      createForms.current += 1;
      setCreateOpen(false);
      setCreateForm(EMPTY_CANDIDATE_FORM);
      const loaded = await load();
      if (loaded?.some((candidate) => candidate.id === created.id)) setSelectedId(created.id);
    } catch (error) {
      if (alive.current && createForms.current === formNumber) {
        const message = saveFailureNotice(error, form.name);
        setCreateForm((current) => ({ ...current, message }));
      }
    } finally {
      endCreate();
    }
  };

  const confirmDelete = async () => {
    const target = deleteTarget;
    setDeleteTarget(null);
    if (!target || !beginDelete()) return;
    setDeleteError(null);
    try {
      const removed = await store.remove(target.id);
      if (removed) {
        setSelectedId((current) => (current === target.id ? null : current));
        await load();
      }
    } catch (error) {
      if (alive.current) setDeleteError(failureNotice('Could not delete candidate. ', error));
    } finally {
      endDelete();
    }
  };

  const emptyText =
    list.length === 0
      ? 'No candidates yet. Create a candidate or save a pair from Cross Lab or Breed Designer.'
      : 'No candidates match the current filters.';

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
            onSearch={setSearch}
            onStatus={setStatus}
            onSource={setSource}
            onSort={setSort}
            onLayout={setLayout}
            onClearFilters={() => {
              setSearch('');
              setStatus('all');
              setSource('all');
            }}
            onExportVisible={(format) => void runExport(visible, format, 'visible')}
            onCreate={() => setCreateOpen(true)}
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
          <div
            aria-busy={loading}
            className="flex flex-col gap-3 rounded-xl border border-border bg-card shadow-(--tnd-card-shadow) data-[layout=grid]:border-0 data-[layout=grid]:bg-transparent data-[layout=grid]:shadow-none"
            data-layout={layout}
          >
            {visible.length > 0 && (
              <CandidateList
                // A new query starts again from the first rows of the long-list window.
                key={`${layout}|${sort}|${status}|${source}|${search}`}
                layout={layout}
                candidates={visible}
                selectedId={effectiveSelection}
                comparison={comparison}
                onToggleComparison={toggleCompared}
                actions={actions}
              />
            )}
            {loading && (
              <p role="status" className="flex items-center gap-2 px-4 py-3 text-sm text-muted-foreground">
                <Loader2Icon className="size-4 animate-spin" aria-hidden />
                {t('Loading candidates…')}
              </p>
            )}
            {!loading && loadError === null && visible.length === 0 && (
              <p className="px-4 py-8 text-center text-sm text-muted-foreground">{t(emptyText)}</p>
            )}
            {loadError !== null && (
              <div
                role="alert"
                className="m-3 flex flex-wrap items-center gap-3 rounded-lg border border-destructive/40 bg-destructive/5 px-3 py-2 text-sm text-destructive"
              >
                <span className="flex-1">{noticeText(loadError, t)}</span>
                <Button size="sm" variant="outline" onClick={() => void load()}>
                  <RotateCwIcon aria-hidden />
                  {t('Retry')}
                </Button>
              </div>
            )}
          </div>
          {deleteError !== null && <AlertLine>{noticeText(deleteError, t)}</AlertLine>}
          {statusError !== null && <AlertLine>{noticeText(statusError, t)}</AlertLine>}
        </section>
        <aside aria-label={t('Selected candidate details')} className="min-w-0">
          <CandidateDetail candidate={selected} actions={actions} />
        </aside>
      </div>
      <footer className="text-xs text-muted-foreground">
        {store.backend === SESSION_MEMORY
          ? t('Browser preview · candidates are stored in session memory and reset on reload.')
          : t('Stored locally in a SQLite workspace on this device.')}
      </footer>

      <EditNotesDialog
        form={notesForm}
        saving={savingNotes}
        onText={(text) => setNotesForm((current) => current && { ...current, text })}
        onClose={() => setNotesForm(null)}
        onSave={() => void saveNotes()}
      />
      <CandidateFormDialog
        variant="manual"
        open={createOpen}
        form={createForm}
        saving={creating}
        onChange={setCreateForm}
        onDismiss={() => {
          createForms.current += 1;
          setCreateOpen(false);
          setCreateForm(EMPTY_CANDIDATE_FORM);
        }}
        onCancel={() => setCreateOpen(false)}
        onSave={() => void create()}
      />
      <DeleteCandidateDialog
        open={deleteTarget !== null}
        deleting={deleting}
        onClose={() => setDeleteTarget(null)}
        onConfirm={() => void confirmDelete()}
      />
      <CompareDialog candidates={compared} onClose={() => setCompared(null)} />
    </div>
  );
}
