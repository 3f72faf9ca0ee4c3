// Line Explorer: filter bar, the sorted and paged table of reference lines and the profile of one selected line.
import { useCallback, useRef, useState } from 'react';
import { useNavigate } from 'react-router';
import { useTranslate } from '@/i18n/language';
import type { LineRecord } from '@/services/reference-types';
import { useServices } from '@/shell/services-context';
import { useModelReady } from '@/shell/use-model-ready';
import { useViewData } from '@/shell/view-data-loader';
import { FailureAlert, LoadingLine } from '@/shell/status';
import { PasteIdsDialog } from '../../shared/PasteIdsDialog';
import { BREED_DESIGNER_POOL_IDS, BREED_DESIGNER_POOL_LIMIT } from '../../shared/view-state-keys';
import { useDataNotice } from '@/shell/data-notice';
import { selectedLine } from './line-filters';
import { LineFilterBar } from './LineFilterBar';
import { LinesTable } from './LinesTable';
import { LineProfile } from './LineProfile';
import { useLineQuery } from './use-line-query';
import { useLineSelection } from './use-line-selection';
import { useSearchShortcut } from '../../shared/use-search-shortcut';

const NO_LINES: readonly LineRecord[] = [];

export function LineExplorerView() {
  const { t } = useTranslate();
  const navigate = useNavigate();
  const { reference, views } = useServices();
  const { data, error } = useViewData(() => reference.allLines(), [reference]);
  const notice = useDataNotice();
  const modelReady = useModelReady();
  const lines = data ?? NO_LINES;
  const query = useLineQuery(lines, modelReady);
  const { filters, sort, paging, filtered, sorted, update, clear, setPageIndex } = query;
  const [pasteOpen, setPasteOpen] = useState(false);

  const [selectedId, setSelectedId] = useLineSelection();
  const selected = selectedLine(filtered, lines, selectedId);
  const profileRef = useRef<HTMLElement>(null);
  const searchRef = useSearchShortcut();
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

  /** The rows the filters leave, in the table's order, become Breed Designer's pool. */
  const sendFilteredAsPool = () => {
    if (sorted.length === 0 || sorted.length > BREED_DESIGNER_POOL_LIMIT) return;
    views.set(
      BREED_DESIGNER_POOL_IDS,
      sorted.map((line) => line.id),
    );
    navigate('/breed-designer');
  };
  // The list last removed, for Undo; pasting another replaces it.
  const [removedIds, setRemovedIds] = useState<readonly string[] | null>(null);
  const clearPasted = () => {
    setRemovedIds(filters.ids);
    update({ ids: null });
  };
  const undoClearPasted = () => {
    if (removedIds === null) return;
    update({ ids: removedIds });
    setRemovedIds(null);
  };

  return (
    <div className="@container mx-auto flex w-full max-w-[1208px] flex-col gap-4">
      {error !== undefined ? (
        <FailureAlert text={error} />
      ) : (
        data === undefined && <LoadingLine text="Loading local reference data…" />
      )}

      <LineFilterBar
        query={query}
        lineCount={lines.length}
        modelReadyKnown={modelReady !== undefined}
        searchRef={searchRef}
        onPaste={() => setPasteOpen(true)}
        onUseAsPool={sendFilteredAsPool}
        onClearPasted={clearPasted}
        onUndoClearPasted={filters.ids === null && removedIds !== null ? undoClearPasted : undefined}
      />

      <div className="flex flex-col gap-4 @[72rem]:flex-row @[72rem]:items-start">
        <section aria-label={t('Lines table')} className="min-w-0 flex-1">
          <LinesTable
            rows={sorted}
            pageIndex={paging.index}
            pageSize={paging.size}
            onPageChange={setPageIndex}
            onPageSizeChange={query.setPageSize}
            sort={sort}
            onSortChange={query.changeSort}
            selectedId={selected?.id ?? null}
            onSelect={select}
            onMove={moveSelection}
            onOpen={showProfile}
            modelReady={modelReady}
            search={filters.search}
            onClearFilters={clear}
            showYear={query.years !== null}
            showBreedingValues={query.showBreedingValues}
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
