// The card under the toolbar: the visible candidates, or why there are none (loading, empty, a failed read).
import { Loader2Icon, RotateCwIcon } from 'lucide-react';
import { useTranslate } from '@/i18n/language';
import type { Candidate } from '@/services/candidate-types';
import { noticeText, type Notice } from '@/shell/notice';
import { Button } from '@/shell/ui/button';
import type { DetailActions } from './CandidateDetail';
import { CandidateList } from './CandidateList';
import type { ColumnSort, Layout, ListColumn } from './workspace-logic';

interface CandidateListPanelProps {
  layout: Layout;
  /** Changes with the query, so a new query starts again from the first rows of the long-list window. */
  queryKey: string;
  visible: readonly Candidate[];
  anySaved: boolean;
  selectedId: string | null;
  comparison: readonly string[];
  loading: boolean;
  loadError: Notice | null;
  actions: DetailActions;
  onToggleComparison: (id: string) => void;
  onRetry: () => void;
  columns: readonly ListColumn[];
  columnSort: ColumnSort | null;
  onSortColumn: (column: ListColumn) => void;
}

export function CandidateListPanel({
  layout,
  queryKey,
  visible,
  anySaved,
  selectedId,
  comparison,
  loading,
  loadError,
  actions,
  onToggleComparison,
  onRetry,
  columns,
  columnSort,
  onSortColumn,
}: CandidateListPanelProps) {
  const { t } = useTranslate();
  const emptyText = anySaved
    ? 'No candidates match the current filters.'
    : 'No candidates yet. Create a candidate or save a pair from Cross Lab or Breed Designer.';
  return (
    <div
      aria-busy={loading}
      className="@container flex flex-col gap-3 rounded-xl border border-border bg-card shadow-(--tnd-card-shadow) data-[layout=grid]:border-0 data-[layout=grid]:bg-transparent data-[layout=grid]:shadow-none"
      data-layout={layout}
    >
      {visible.length > 0 && (
        <CandidateList
          key={queryKey}
          layout={layout}
          candidates={visible}
          selectedId={selectedId}
          comparison={comparison}
          onToggleComparison={onToggleComparison}
          actions={actions}
          columns={columns}
          columnSort={columnSort}
          onSortColumn={onSortColumn}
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
          <Button size="sm" variant="outline" onClick={onRetry}>
            <RotateCwIcon aria-hidden />
            {t('Retry')}
          </Button>
        </div>
      )}
    </div>
  );
}
