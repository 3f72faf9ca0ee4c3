// The ranked pairs in the engine's order, each row saving itself as a candidate with its own state.
import { memo, useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { Link } from 'react-router';
import { useTranslate } from '@/i18n/language';
import { useServices } from '@/shell/services-context';
import { cn } from '@/shell/ui/cn';
import { formatNumber, formatScore, formatTrait, isFiniteNumber } from '@/i18n/format';
import { isNameConflict, noticeText, saveFailureNotice, type Notice } from '../shared/notice';
import { StatusDot } from '@/shell/status';
import { useViewState } from '@/shell/use-view-state';
import { rowCandidateInput, type ResultRow, type SaveAction } from './breed-designer-logic';

export type SaveState = 'idle' | 'saving' | 'saved' | 'conflict';

const SAVE_LABEL: Record<SaveState, string> = {
  idle: 'Save',
  saving: 'Saving…',
  saved: 'Saved',
  conflict: 'Conflict',
};

// Up to 500 rows: they are mounted a slice per task, and each row is its own grid whose layout and paint the
// browser skips while it is off screen, so neither the first answer nor a later slice makes one long task.
const ROWS_PER_SLICE = 25;
const COLUMNS =
  'grid grid-cols-[minmax(200px,2.4fr)_minmax(96px,1fr)_minmax(96px,1fr)_76px_104px_100px_196px] items-start gap-x-2';
const ROW = cn(COLUMNS, 'border-b border-border px-2 py-(--tnd-table-cell-padding) hover:bg-muted/50');
const OFFSCREEN_SKIP = '[content-visibility:auto] [contain-intrinsic-size:auto_88px]';
const chip =
  'inline-flex rounded-full border border-border bg-secondary px-2 py-0.5 text-xs whitespace-nowrap';
const action =
  'text-xs font-medium whitespace-nowrap text-primary underline-offset-4 hover:underline disabled:pointer-events-none disabled:opacity-50';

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
}

// Memoised: saving one row re-renders that row only.
const ResultTableRow = memo(function ResultTableRow({ row, state, onSave }: RowProps) {
  const { t, locale } = useTranslate();
  const score = row.analysis.applicationScore;
  const saving = state === 'saving';
  const conflict = state === 'conflict';
  return (
    <div role="row" className={cn(ROW, OFFSCREEN_SKIP, 'text-sm')}>
      <Cell>
        <div className="font-mono font-medium">{row.candidateId}</div>
        <div className="mt-0.5 text-xs text-muted-foreground">
          {t('Prioritization Score:')} <span className="tabular-nums">{formatScore(score, locale)}</span>
        </div>
        {Object.entries(row.analysis.predictions).map(([code, entry]) => (
          <div key={code} className="text-xs text-muted-foreground tabular-nums">
            {code}: {formatTrait(code, entry?.value, locale)}{' '}
            {typeof entry?.units === 'string' ? t(entry.units) : ''}
            {/* Ranked by usefulness: the figure the pair was ranked on, beside its mean. */}
            {row.usefulnessShare !== null &&
              isFiniteNumber(entry?.usefulness) &&
              ' · ' +
                t('best {share}%: {value}', {
                  share: formatNumber(row.usefulnessShare * 100, locale),
                  value: formatTrait(code, entry.usefulness, locale),
                })}
          </div>
        ))}
      </Cell>
      <Cell className="truncate font-mono">{row.parentA}</Cell>
      <Cell className="truncate font-mono">{row.parentB}</Cell>
      <Cell>
        <span className="inline-flex items-center gap-1.5">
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
      <Cell>
        <span className="inline-flex flex-wrap items-center gap-x-1.5">
          <Link
            className={action}
            to={'/cross-lab?a=' + encodeURIComponent(row.parentA) + '&b=' + encodeURIComponent(row.parentB)}
          >
            {t('Open in Cross Lab')}
          </Link>
          <span aria-hidden className="text-muted-foreground">
            ·
          </span>
          <button
            type="button"
            className={cn(action, conflict && 'text-destructive')}
            disabled={saving}
            onClick={() => onSave(row, 'save')}
          >
            {t(SAVE_LABEL[state])}
          </button>
          <span aria-hidden className="text-muted-foreground">
            ·
          </span>
          <button
            type="button"
            className={cn(action, conflict && 'text-destructive')}
            disabled={saving}
            onClick={() => onSave(row, 'add')}
          >
            {t('Add')}
          </button>
        </span>
      </Cell>
    </div>
  );
});

function Head({ children }: { children: ReactNode }) {
  return (
    <div role="columnheader" className="text-left text-sm leading-tight font-medium text-muted-foreground">
      {children}
    </div>
  );
}

/** What the rows' save buttons say, for one ranking: kept in the view-state store, so "Saved" and "Conflict"
 * are still shown after leaving the view, and a save that ends while away is shown on return. */
interface RowStates {
  version: number;
  states: Readonly<Record<string, SaveState>>;
  message: Notice | null;
  touched: boolean;
}

const rowStatesOf = (kept: RowStates, version: number): RowStates =>
  kept.version === version ? kept : { version, states: {}, message: null, touched: false };

/** A new ranking (a new `version`) starts with every row at "Save" and no message. */
const NO_ROW_STATES: RowStates = { version: -1, states: {}, message: null, touched: false };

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
  const { candidates } = useServices();
  const [kept, setKept] = useViewState<RowStates>('breed-designer/row-states', () =>
    rowStatesOf(NO_ROW_STATES, version),
  );
  const { states, message, touched } = rowStatesOf(kept, version);
  const [mounted, setMounted] = useState(() => Math.min(rows.length, ROWS_PER_SLICE));
  // Guards a second click that lands before the row has re-rendered as disabled.
  const savingRows = useRef(new Set<string>());

  useEffect(() => {
    if (mounted >= rows.length) return;
    const timer = setTimeout(() => setMounted((count) => Math.min(rows.length, count + ROWS_PER_SLICE)), 0);
    return () => clearTimeout(timer);
  }, [mounted, rows.length]);

  const onSave = useCallback(
    async (row: ResultRow, kind: SaveAction) => {
      const id = row.candidateId;
      if (savingRows.current.has(id)) return;
      savingRows.current.add(id);
      const update = (patch: Partial<RowStates>) =>
        setKept((current) => {
          const mine = rowStatesOf(current, version);
          return { ...mine, ...patch, states: { ...mine.states, ...patch.states } };
        });
      const setState = (state: SaveState) => update({ states: { [id]: state } });
      update({ states: { [id]: 'saving' }, message: null, touched: true });
      const input = rowCandidateInput(row, kind, t);
      try {
        await candidates.create(input);
        setState('saved');
        onSaved?.(id);
      } catch (failure) {
        update({
          states: { [id]: isNameConflict(failure) ? 'conflict' : 'idle' },
          message: saveFailureNotice(failure, input.name),
        });
      } finally {
        savingRows.current.delete(id);
      }
    },
    [candidates, t, onSaved, setKept, version],
  );

  return (
    <div className="flex flex-col gap-3">
      <p className="text-xs text-muted-foreground">
        {t(
          'Relative application score used to prioritize candidate pairs; not a probability of breeding success.',
        )}
      </p>
      <div className="w-full overflow-x-auto">
        <div
          role="table"
          aria-label={t('Candidate Results')}
          aria-rowcount={rows.length + 1}
          className="min-w-[900px]"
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
              <Head>{t('Actions')}</Head>
            </div>
          </div>
          <div role="rowgroup">
            {rows.length === 0 ? (
              <div
                role="row"
                className="border-b border-border px-2 py-6 text-center text-sm text-muted-foreground"
              >
                <div role="cell" aria-colspan={7}>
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
                    state={states[row.candidateId] ?? 'idle'}
                    onSave={onSave}
                  />
                ))
            )}
          </div>
        </div>
      </div>
      {touched &&
        (message !== null ? (
          <p role="alert" className="text-sm text-destructive">
            {noticeText(message, t)}
          </p>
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
