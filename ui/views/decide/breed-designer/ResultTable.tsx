// The ranked pairs in the engine's order, mounted a slice at a time, with what saving them came to below.
import { useTraits } from '@/programme/trait-table-context';
import { unitText } from '@/services/saved-traits';
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { Link } from 'react-router';
import { useTranslate } from '@/i18n/language';
import { cn } from '@/shell/ui/cn';
import { FailureAlert } from '@/shell/status';
import { noticeText } from '@/shell/notice';
import type { ResultRow, SaveAction } from './breed-designer-logic';
import { COLUMNS, ResultTableRow } from './ResultTableRow';
import { IDLE, holdsCandidate } from './row-saves';
import { AddCopyDialog } from './selection/AddCopyDialog';
import { SelectionBar } from './selection/SelectionBar';
import { useRowSelection } from './selection/use-row-selection';
import type { CrossesExport } from './export/export-files';
import { ExportCrossesMenu } from './export/ExportCrossesMenu';
import type { RowSaves } from './use-row-saves';

// Up to 500 rows: they are mounted a slice per task, and each row is its own grid whose layout and paint the
// browser skips while it is off screen, so neither the first answer nor a later slice makes one long task.
const ROWS_PER_SLICE = 25;

function Head({ children, className }: { children: ReactNode; className?: string }) {
  return (
    <div
      role="columnheader"
      className={cn('text-left text-xs leading-tight font-medium text-muted-foreground', className)}
    >
      {children}
    </div>
  );
}

/** Each trait's unit, as the engine gave it with the ranking (every row carries the same). */
function UnitsLine({ row }: { row: ResultRow }) {
  const { t } = useTranslate();
  const traits = useTraits();
  const units = Object.entries(row.analysis.predictions).flatMap(([code, entry]) =>
    typeof entry?.units === 'string' ? [`${code} ${unitText(t, traits, code, entry.units)}`] : [],
  );
  if (units.length === 0) return null;
  return (
    <p className="text-xs text-muted-foreground">
      {t('Units:')} {units.join(' · ')}
    </p>
  );
}

function HeaderRow() {
  const { t } = useTranslate();
  return (
    <div role="row" className={cn(COLUMNS, 'border-b border-border px-2 py-(--tnd-table-head-padding)')}>
      <Head>{t('Candidate ID')}</Head>
      <Head>{t('Parent A')}</Head>
      <Head>{t('Parent B')}</Head>
      <Head>{t('Prioritization Score')}</Head>
      <Head>{t('Genotype')}</Head>
      <Head>{t('Historical cross')}</Head>
      <Head>{t('Expert review status')}</Head>
      {/* Right-aligned over the menus, which sit at the row's end. */}
      <Head className="text-right">{t('Actions')}</Head>
      {/* The figures line under each row. */}
      <Head className="sr-only">{t('Predictions')}</Head>
    </div>
  );
}

/** What the saves came to: a failure with its reason, else a found pair's note and where saved pairs go. */
function SaveMessages({ saves }: { saves: RowSaves }) {
  const { t } = useTranslate();
  const { message, note, lookup, touched } = saves;
  return (
    <>
      {lookup !== null && <FailureAlert>{noticeText(lookup, t)}</FailureAlert>}
      {touched && message === null && note !== null && (
        <p role="status" className="text-sm">
          {noticeText(note, t)}
        </p>
      )}
      {touched &&
        (message !== null ? (
          <FailureAlert>{noticeText(message, t)}</FailureAlert>
        ) : (
          <p className="text-sm text-muted-foreground">
            {t('Saved candidates go to your')}{' '}
            <Link to="/candidates" className="text-primary underline-offset-4 hover:underline">
              {t('Candidate Workspace')}
            </Link>
            .
          </p>
        ))}
    </>
  );
}

export function ResultTable({
  rows,
  saves,
  selected,
  buildExport,
}: {
  rows: readonly ResultRow[];
  saves: RowSaves;
  /** The rows as a file to export, with what they were made with. */
  buildExport: () => CrossesExport;
  /** The pair picked elsewhere (on the plot): its row is mounted, scrolled to, focused and marked. */
  selected: { id: string; times: number } | null;
}) {
  const { t } = useTranslate();
  const [mounted, setMounted] = useState(() => Math.min(rows.length, ROWS_PER_SLICE));
  const body = useRef<HTMLDivElement>(null);
  const selectedIndex = selected ? rows.findIndex((row) => row.candidateId === selected.id) : -1;
  const shown = Math.max(mounted, selectedIndex + 1);

  useEffect(() => {
    if (!selected) return;
    const element = body.current?.querySelector<HTMLElement>(`[data-candidate="${CSS.escape(selected.id)}"]`);
    element?.scrollIntoView({ block: 'nearest' });
    element?.focus({ preventScroll: true });
  }, [selected]);
  const selection = useRowSelection(rows);
  // "Add" on a pair the workspace holds asks first: it makes a second candidate of the pair.
  const [copying, setCopying] = useState<ResultRow | null>(null);
  const states = useRef(saves.states);
  states.current = saves.states;
  const { save } = saves;
  const requestSave = useCallback(
    (row: ResultRow, action: SaveAction) => {
      if (action === 'add' && holdsCandidate(states.current[row.candidateId] ?? IDLE)) setCopying(row);
      else save(row, action);
    },
    [save],
  );

  useEffect(() => {
    if (shown >= rows.length) return;
    const timer = setTimeout(
      () => setMounted((count) => Math.min(rows.length, Math.max(count, shown) + ROWS_PER_SLICE)),
      0,
    );
    return () => clearTimeout(timer);
  }, [shown, rows.length]);

  return (
    <div className="flex flex-col gap-3">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <p className="text-xs text-muted-foreground">
          {t(
            'Relative application score used to prioritize candidate pairs; not a probability of breeding success.',
          )}
        </p>
        <ExportCrossesMenu label="Export results" disabled={rows.length === 0} build={buildExport} />
      </div>
      {rows.length > 0 && <UnitsLine row={rows[0]} />}
      {rows.length > 0 && <SelectionBar rowCount={rows.length} selection={selection} saves={saves} />}
      {/* Positioned, so the visually hidden header stays inside the scroller instead of lengthening the page. */}
      <div className="relative w-full overflow-x-auto">
        <div
          role="table"
          aria-label={t('Candidate Results')}
          aria-rowcount={rows.length + 1}
          className="min-w-[42rem]"
        >
          <div role="rowgroup">
            <HeaderRow />
          </div>
          <div role="rowgroup" ref={body}>
            {rows.length === 0 ? (
              <div
                role="row"
                className="border-b border-border px-2 py-6 text-center text-sm text-muted-foreground"
              >
                <div role="cell" aria-colspan={9}>
                  {t('No candidate pairs match the current pool and generation rules.')}
                </div>
              </div>
            ) : (
              rows
                .slice(0, shown)
                .map((row) => (
                  <ResultTableRow
                    key={row.candidateId}
                    row={row}
                    selected={row.candidateId === selected?.id}
                    state={saves.states[row.candidateId] ?? IDLE}
                    onSave={requestSave}
                    onUpdate={saves.update}
                    picked={selection.picked.has(row.candidateId)}
                    onPick={selection.toggle}
                  />
                ))
            )}
          </div>
        </div>
      </div>
      <SaveMessages saves={saves} />
      <AddCopyDialog
        row={copying}
        onClose={() => setCopying(null)}
        onConfirm={(row) => {
          setCopying(null);
          save(row, 'add');
        }}
      />
    </div>
  );
}
