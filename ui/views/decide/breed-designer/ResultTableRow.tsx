// One ranked pair: its figures, what its saving came to and its actions menu.
import { memo, type ReactNode } from 'react';
import { Link } from 'react-router';
import { CircleAlertIcon, CopyPlusIcon, FlaskConicalIcon, RefreshCwIcon, SaveIcon } from 'lucide-react';
import { useTranslate } from '@/i18n/language';
import { formatNumber, formatScore, formatTrait, isFiniteNumber } from '@/i18n/format';
import { useTraits } from '@/programme/trait-table-context';
import { ActionsMenu } from '@/shell/ui/actions-menu';
import { cn } from '@/shell/ui/cn';
import { DropdownMenuItem, DropdownMenuSeparator } from '@/shell/ui/dropdown-menu';
import { StatusDot } from '@/shell/status';
import type { ResultRow, SaveAction } from './breed-designer-logic';
import type { SaveState } from './row-saves';
import { shownUsefulness } from '../shared/spread-display';

// Two lines a row: the pair, its score, status and actions, then every trait's figures across the whole width.
// The tracks are fixed or share what is left in fixed proportions, so the rows, each its own grid, line up.
export const COLUMNS =
  'grid grid-cols-[5rem_minmax(4.5rem,1fr)_minmax(4.5rem,1fr)_5.5rem_4.5rem_6rem_5rem_minmax(7rem,1.2fr)] items-center gap-x-1.5';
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

export interface RowProps {
  row: ResultRow;
  /** Picked on the plot: marked, and a focus target. */
  selected?: boolean;
  state: SaveState;
  onSave: (row: ResultRow, action: SaveAction) => void;
  onUpdate: (row: ResultRow, candidateId: string) => void;
  /** Ticked for "Save selected"; rows without a box when absent. */
  picked?: boolean;
  onPick?: (id: string) => void;
}

const HOLDER_MARKS = { saved: 'Saved', updated: 'Updated', exists: 'Already saved' } as const;

/** What the row's saving came to, shown beside its menu: information, not an action. Once the pair is a
 * candidate, the mark links to it; only a save or update that stored this row's analysis says "Saved" or
 * "Updated". One word or two, shortened rather than pushed over the next column. */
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
    case 'failed':
      return (
        <span className={cn(mark, 'inline-flex items-center gap-1 font-medium text-destructive')}>
          <CircleAlertIcon aria-hidden className="size-3.5 shrink-0" />
          {state.kind === 'conflict' ? t('Conflict') : t('Not saved')}
        </span>
      );
  }
  return (
    <Link
      className={cn(mark, 'font-medium text-primary underline-offset-4 hover:underline')}
      to={'/candidates?select=' + encodeURIComponent(state.candidateId)}
    >
      {t(HOLDER_MARKS[state.kind])}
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
export const ResultTableRow = memo(function ResultTableRow({
  row,
  selected = false,
  state,
  onSave,
  onUpdate,
  picked,
  onPick,
}: RowProps) {
  const { t, locale } = useTranslate();
  const traits = useTraits();
  return (
    <div
      role="row"
      data-candidate={row.candidateId}
      aria-current={selected || undefined}
      tabIndex={-1}
      className={cn(
        ROW,
        OFFSCREEN_SKIP,
        'scroll-mt-12 text-sm outline-none focus-visible:ring-[3px] focus-visible:ring-ring/50',
        selected && 'bg-accent',
      )}
    >
      <Cell className="flex items-center gap-1.5 font-mono font-medium">
        {onPick && (
          <input
            type="checkbox"
            aria-label={t('Select {name}', { name: `${row.parentA} × ${row.parentB}` })}
            checked={picked ?? false}
            onChange={() => onPick(row.candidateId)}
            className="size-4 shrink-0 cursor-pointer accent-primary"
          />
        )}
        {row.candidateId}
      </Cell>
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
            {/* The units are named once above the table, which keeps the traits on one line. */}
            {code}: {formatTrait(code, entry?.value, locale, traits)}
            {/* Ranked by usefulness: the figure the pair was ranked on, beside its mean. */}
            {row.usefulnessShare !== null &&
              isFiniteNumber(entry?.usefulness) &&
              ' · ' +
                t('best {share}%: {value}', {
                  share: formatNumber(row.usefulnessShare * 100, locale),
                  value: formatTrait(code, shownUsefulness(traits, code, entry.usefulness), locale, traits),
                })}
          </span>
        ))}
      </Cell>
    </div>
  );
});
