// The ranked pairs in the engine's order, each row saving itself as a candidate with its own state.
import { memo, useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { Link } from 'react-router';
import {
  CircleAlertIcon,
  CopyPlusIcon,
  FileDownIcon,
  FlaskConicalIcon,
  Loader2Icon,
  RefreshCwIcon,
  SaveIcon,
} from 'lucide-react';
import { useTranslate } from '@/i18n/language';
import { CandidateNameConflictError, type Candidate, type CandidateStore } from '@/services/candidate-types';
import { useServices } from '@/shell/services-context';
import { ActionsMenu } from '@/shell/ui/actions-menu';
import { Button } from '@/shell/ui/button';
import { cn } from '@/shell/ui/cn';
import { DropdownMenuItem, DropdownMenuSeparator } from '@/shell/ui/dropdown-menu';
import { formatNumber, formatScore, formatTrait, isFiniteNumber } from '@/i18n/format';
import { failureNotice, isNameConflict, noticeText, saveFailureNotice, type Notice } from '@/shell/notice';
import { saveOutcomeNotice } from '@/shell/save-outcome';
import { FailureAlert, StatusDot } from '@/shell/status';
import { useViewState } from '@/shell/use-view-state';
import { rowCandidateInput, type ResultRow, type SaveAction } from './breed-designer-logic';
import { exportResults } from './results-export';

/**
 * A row's saving: `saved` and `exists` name the candidate that holds the pair (just saved, or saved before),
 * which the row links to; `exists` also offers to update it with this row's analysis.
 */
export type SaveState =
  | { kind: 'idle' | 'saving' | 'conflict' }
  | { kind: 'saved' | 'exists' | 'updating' | 'updated'; candidateId: string };

const IDLE: SaveState = { kind: 'idle' };

/** The candidate holding the row's pair under the name that was refused, if the store can tell. */
async function holderOfPair(
  candidates: CandidateStore,
  row: ResultRow,
  failure: unknown,
): Promise<Candidate | null> {
  const held = await candidates.findByPair(row.parentA, row.parentB);
  if (failure instanceof CandidateNameConflictError && failure.existingId) {
    return held.find((candidate) => candidate.id === failure.existingId) ?? null;
  }
  return held[0] ?? null;
}

// Up to 500 rows: they are mounted a slice per task, and each row is its own grid whose layout and paint the
// browser skips while it is off screen, so neither the first answer nor a later slice makes one long task.
const ROWS_PER_SLICE = 25;
// Two lines a row: the pair, its score, status and actions, then every trait's figures across the whole width.
// The tracks are fixed or share what is left in fixed proportions, so the rows, each its own grid, line up.
const COLUMNS =
  'grid grid-cols-[3.5rem_minmax(4.5rem,1fr)_minmax(4.5rem,1fr)_5.5rem_4.5rem_6rem_5rem_minmax(7rem,1.2fr)] items-center gap-x-1.5';
const ROW = cn(COLUMNS, 'border-b border-border px-2 py-(--tnd-table-cell-padding) hover:bg-muted/50');
const OFFSCREEN_SKIP = '[content-visibility:auto] [contain-intrinsic-size:auto_42px]';
const chip =
  'inline-flex rounded-full border border-border bg-secondary px-2 py-0.5 text-xs whitespace-nowrap';

function Cell({ children, className }: { children: ReactNode; className?: string }) {
  return (
    <div role="cell" className={cn('min-w-0', className)}>
      {children}
    </div>
  );
}

interface RowProps {
  row: ResultRow;
  state: SaveState;
  onSave: (row: ResultRow, action: SaveAction) => void;
  onUpdate: (row: ResultRow, candidateId: string) => void;
}

/** What the row's saving came to, shown beside its menu: information, not an action. Once the pair is a
 * candidate, "Saved" (or "Updated") links to it. One word, shortened rather than pushed over the next column. */
function SaveStateMark({ state }: { state: SaveState }) {
  const { t } = useTranslate();
  const mark = 'min-w-0 truncate text-xs';
  switch (state.kind) {
    case 'idle':
      return null;
    case 'saving':
    case 'updating':
      return (
        <span className={cn(mark, 'text-muted-foreground')}>
          {state.kind === 'saving' ? t('Saving…') : t('Updating…')}
        </span>
      );
    case 'conflict':
      return (
        <span className={cn(mark, 'inline-flex items-center gap-1 font-medium text-destructive')}>
          <CircleAlertIcon aria-hidden className="size-3.5 shrink-0" />
          {t('Conflict')}
        </span>
      );
  }
  return (
    <Link
      className={cn(mark, 'font-medium text-primary underline-offset-4 hover:underline')}
      to={'/candidates?select=' + encodeURIComponent(state.candidateId)}
    >
      {state.kind === 'updated' ? t('Updated') : t('Saved')}
    </Link>
  );
}

/** "Save" until the pair is a candidate, "Add" always, and for a pair saved before, updating it with this row's
 * analysis; then the pair in Cross Lab. */
function RowActions({ row, state, onSave, onUpdate }: RowProps) {
  const { t } = useTranslate();
  const busy = state.kind === 'saving' || state.kind === 'updating';
  const holder = 'candidateId' in state ? state.candidateId : null;
  return (
    <ActionsMenu
      label={t('Actions for {name}', { name: `${row.parentA} × ${row.parentB}` })}
      size="icon-xs"
      contentClassName="w-60"
    >
      {holder === null && (
        <DropdownMenuItem disabled={busy} onSelect={() => onSave(row, 'save')}>
          <SaveIcon aria-hidden />
          {t('Save')}
        </DropdownMenuItem>
      )}
      <DropdownMenuItem disabled={busy} onSelect={() => onSave(row, 'add')}>
        <CopyPlusIcon aria-hidden />
        {t('Add')}
      </DropdownMenuItem>
      {holder !== null && (state.kind === 'exists' || state.kind === 'updating') && (
        <DropdownMenuItem disabled={busy} onSelect={() => onUpdate(row, holder)}>
          <RefreshCwIcon aria-hidden />
          {t('Update the existing candidate')}
        </DropdownMenuItem>
      )}
      <DropdownMenuSeparator />
      <DropdownMenuItem asChild>
        <Link
          to={'/cross-lab?a=' + encodeURIComponent(row.parentA) + '&b=' + encodeURIComponent(row.parentB)}
        >
          <FlaskConicalIcon aria-hidden />
          {t('Open in Cross Lab')}
        </Link>
      </DropdownMenuItem>
    </ActionsMenu>
  );
}

// Memoised: saving one row re-renders that row only.
const ResultTableRow = memo(function ResultTableRow({ row, state, onSave, onUpdate }: RowProps) {
  const { t, locale } = useTranslate();
  return (
    <div role="row" className={cn(ROW, OFFSCREEN_SKIP, 'text-sm')}>
      <Cell className="font-mono font-medium">{row.candidateId}</Cell>
      <Cell className="truncate font-mono text-xs">{row.parentA}</Cell>
      <Cell className="truncate font-mono text-xs">{row.parentB}</Cell>
      <Cell className="tabular-nums">{formatScore(row.analysis.applicationScore, locale)}</Cell>
      <Cell>
        <span className="inline-flex items-center gap-1.5 text-xs">
          <StatusDot available />
          {t(row.genotype)}
        </span>
      </Cell>
      <Cell>
        <span className={chip}>{t(row.historical)}</span>
      </Cell>
      <Cell>
        <span className={chip}>{t(row.researchStatus)}</span>
      </Cell>
      <Cell className="flex items-center justify-end gap-x-1.5">
        <SaveStateMark state={state} />
        <RowActions row={row} state={state} onSave={onSave} onUpdate={onUpdate} />
      </Cell>
      <Cell className="col-span-full flex flex-wrap gap-x-4 pt-0.5 text-xs text-muted-foreground tabular-nums">
        {Object.entries(row.analysis.predictions).map(([code, entry]) => (
          <span key={code} className="whitespace-nowrap">
            {/* The units are named once above the table, which keeps the four traits on one line. */}
            {code}: {formatTrait(code, entry?.value, locale)}
            {/* Ranked by usefulness: the figure the pair was ranked on, beside its mean. */}
            {row.usefulnessShare !== null &&
              isFiniteNumber(entry?.usefulness) &&
              ' · ' +
                t('best {share}%: {value}', {
                  share: formatNumber(row.usefulnessShare * 100, locale),
                  value: formatTrait(code, entry.usefulness, locale),
                })}
          </span>
        ))}
      </Cell>
    </div>
  );
});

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
  const units = Object.entries(row.analysis.predictions).flatMap(([code, entry]) =>
    typeof entry?.units === 'string' ? [`${code} ${t(entry.units)}`] : [],
  );
  if (units.length === 0) return null;
  return (
    <p className="text-xs text-muted-foreground">
      {t('Units:')} {units.join(' · ')}
    </p>
  );
}

/** What the rows' save actions say, for one ranking: kept in the view-state store, so "Saved" and "Conflict"
 * are still shown after leaving the view, and a save that ends while away is shown on return. */
interface RowStates {
  version: number;
  states: Readonly<Record<string, SaveState>>;
  message: Notice | null;
  /** Said after a save found the pair already saved, which the row's "Saved" alone does not tell. */
  note: Notice | null;
  touched: boolean;
}

const rowStatesOf = (kept: RowStates, version: number): RowStates =>
  kept.version === version ? kept : { version, states: {}, message: null, note: null, touched: false };

/** A new ranking (a new `version`) starts with every row at "Save" and no message. */
const NO_ROW_STATES: RowStates = { version: -1, states: {}, message: null, note: null, touched: false };

export function ResultTable({
  rows,
  version,
  onSaved,
}: {
  rows: readonly ResultRow[];
  /** The ranking these rows belong to. */
  version: number;
  /** Told each row saved, by candidate id. */
  onSaved?: (candidateId: string) => void;
}) {
  const { t } = useTranslate();
  const { candidates, host } = useServices();
  const [kept, setKept] = useViewState<RowStates>('breed-designer/row-states', () =>
    rowStatesOf(NO_ROW_STATES, version),
  );
  const { states, message, note, touched } = rowStatesOf(kept, version);
  const [mounted, setMounted] = useState(() => Math.min(rows.length, ROWS_PER_SLICE));
  const [exporting, setExporting] = useState(false);
  const [exported, setExported] = useState<Notice | null>(null);
  // Guards a second click that lands before the row has re-rendered as disabled.
  const busyRows = useRef(new Set<string>());

  useEffect(() => {
    if (mounted >= rows.length) return;
    const timer = setTimeout(() => setMounted((count) => Math.min(rows.length, count + ROWS_PER_SLICE)), 0);
    return () => clearTimeout(timer);
  }, [mounted, rows.length]);

  /** Changes this ranking's kept states; a ranking replaced meanwhile is left alone. */
  const update = useCallback(
    (patch: Partial<RowStates>) =>
      setKept((current) => {
        const mine = rowStatesOf(current, version);
        return { ...mine, ...patch, states: { ...mine.states, ...patch.states } };
      }),
    [setKept, version],
  );

  /** Runs `work` for a row unless that row is already busy. */
  const exclusive = useCallback(async (id: string, work: () => Promise<void>) => {
    if (busyRows.current.has(id)) return;
    busyRows.current.add(id);
    try {
      await work();
    } finally {
      busyRows.current.delete(id);
    }
  }, []);

  const onSave = useCallback(
    (row: ResultRow, kind: SaveAction) =>
      void exclusive(row.candidateId, async () => {
        const id = row.candidateId;
        update({ states: { [id]: { kind: 'saving' } }, message: null, note: null, touched: true });
        const input = rowCandidateInput(row, kind, t);
        try {
          const created = await candidates.create(input);
          update({ states: { [id]: { kind: 'saved', candidateId: created.id } } });
          onSaved?.(id);
        } catch (failure) {
          const conflict = isNameConflict(failure);
          const holder = conflict ? await holderOfPair(candidates, row, failure).catch(() => null) : null;
          if (holder !== null) {
            // The pair is a candidate already: link to it, say so, and offer (in the menu) to update it instead.
            update({
              states: { [id]: { kind: 'exists', candidateId: holder.id } },
              note: { text: 'This pair is already saved as "{name}".', values: { name: holder.name } },
            });
            return;
          }
          update({
            states: { [id]: conflict ? { kind: 'conflict' } : IDLE },
            message: saveFailureNotice(failure, input.name),
          });
        }
      }),
    [candidates, exclusive, t, onSaved, update],
  );

  const onUpdate = useCallback(
    (row: ResultRow, candidateId: string) =>
      void exclusive(row.candidateId, async () => {
        const id = row.candidateId;
        update({ states: { [id]: { kind: 'updating', candidateId } }, message: null, note: null });
        try {
          const updated = await candidates.replaceAnalysis(candidateId, row.analysis);
          update(
            updated
              ? { states: { [id]: { kind: 'updated', candidateId } } }
              : {
                  states: { [id]: IDLE },
                  message: {
                    text: 'Could not update the candidate. ',
                    reason: { message: 'This candidate no longer exists.', translate: true },
                  },
                },
          );
        } catch (failure) {
          update({
            states: { [id]: { kind: 'exists', candidateId } },
            message: failureNotice('Could not update the candidate. ', failure),
          });
        }
      }),
    [candidates, exclusive, update],
  );

  const exportRows = async () => {
    if (exporting) return;
    setExporting(true);
    setExported(null);
    try {
      setExported(saveOutcomeNotice(await exportResults(host, rows)));
    } catch (failure) {
      setExported(failureNotice('Could not export. ', failure));
    } finally {
      setExporting(false);
    }
  };

  return (
    <div className="flex flex-col gap-3">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <p className="text-xs text-muted-foreground">
          {t(
            'Relative application score used to prioritize candidate pairs; not a probability of breeding success.',
          )}
        </p>
        <Button
          size="sm"
          variant="outline"
          disabled={exporting || rows.length === 0}
          onClick={() => void exportRows()}
        >
          {exporting ? <Loader2Icon className="animate-spin" aria-hidden /> : <FileDownIcon aria-hidden />}
          {t('Export results')}
        </Button>
      </div>
      {rows.length > 0 && <UnitsLine row={rows[0]} />}
      {exported !== null && (
        <p role="status" className="text-sm break-all text-muted-foreground">
          {noticeText(exported, t)}
        </p>
      )}
      {/* Positioned, so the visually hidden header stays inside the scroller instead of lengthening the page. */}
      <div className="relative w-full overflow-x-auto">
        <div
          role="table"
          aria-label={t('Candidate Results')}
          aria-rowcount={rows.length + 1}
          className="min-w-[42rem]"
        >
          <div role="rowgroup">
            <div
              role="row"
              className={cn(COLUMNS, 'border-b border-border px-2 py-(--tnd-table-head-padding)')}
            >
              <Head>
                {t('Candidate')}
                <br />
                ID
              </Head>
              <Head>{t('Parent A')}</Head>
              <Head>{t('Parent B')}</Head>
              <Head>{t('Prioritization Score')}</Head>
              <Head>{t('Genotype')}</Head>
              <Head>
                {t('Historical')}
                <br />
                {t('cross')}
              </Head>
              <Head>
                {t('Expert review')}
                <br />
                {t('status')}
              </Head>
              {/* Right-aligned over the menus, which sit at the row's end. */}
              <Head className="text-right">{t('Actions')}</Head>
              {/* The figures line under each row. */}
              <Head className="sr-only">{t('Predictions')}</Head>
            </div>
          </div>
          <div role="rowgroup">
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
                .slice(0, mounted)
                .map((row) => (
                  <ResultTableRow
                    key={row.candidateId}
                    row={row}
                    state={states[row.candidateId] ?? IDLE}
                    onSave={onSave}
                    onUpdate={onUpdate}
                  />
                ))
            )}
          </div>
        </div>
      </div>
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
    </div>
  );
}
