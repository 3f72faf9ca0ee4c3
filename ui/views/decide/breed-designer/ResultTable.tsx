// The ranked pairs in the engine's order, each row saving itself as a candidate with its own state.
import { memo, useCallback, useRef, useState } from 'react';
import { Link } from 'react-router';
import { useTranslate } from '@/i18n/language';
import { getCandidateStore } from '@/services/candidate-store';
import { cn } from '@/shell/ui/cn';
import { buttonVariants } from '@/shell/ui/button';
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from '@/shell/ui/table';
import { formatFixed } from '../shared/format';
import { isNameConflict, saveFailureText } from '../shared/save-error';
import { StatusDot } from '../shared/StatusDot';
import { rowCandidateInput, type ResultRow, type SaveAction } from './breed-designer-logic';

export type SaveState = 'idle' | 'saving' | 'saved' | 'conflict';

const SAVE_LABEL: Record<SaveState, string> = {
  idle: 'Save',
  saving: 'Saving…',
  saved: 'Saved',
  conflict: 'Conflict',
};
const COLUMN_COUNT = 7;
const chip =
  'inline-flex rounded-full border border-border bg-secondary px-2 py-0.5 text-xs whitespace-nowrap';
const action = cn(buttonVariants({ variant: 'link', size: 'xs' }), 'px-0');

interface RowProps {
  row: ResultRow;
  state: SaveState;
  onSave: (row: ResultRow, action: SaveAction) => void;
}

// Memoised: saving one row re-renders that row only, not up to 500 of them.
const ResultTableRow = memo(function ResultTableRow({ row, state, onSave }: RowProps) {
  const { t, locale } = useTranslate();
  const score = row.analysis.applicationScore;
  const saving = state === 'saving';
  const conflict = state === 'conflict';
  return (
    <TableRow>
      <TableCell className="align-top">
        <div className="font-mono font-medium">{row.candidateId}</div>
        <div className="mt-0.5 text-xs text-muted-foreground">
          {t('Prioritization Score:')}{' '}
          <span className="tabular-nums">
            {typeof score === 'number' && Number.isFinite(score) ? formatFixed(score, 4, locale) : '—'}
          </span>
        </div>
        {Object.entries(row.analysis.predictions).map(([code, entry]) => (
          <div key={code} className="text-xs text-muted-foreground tabular-nums">
            {code}:{' '}
            {typeof entry?.value === 'number' && Number.isFinite(entry.value)
              ? formatFixed(entry.value, 2, locale)
              : '—'}{' '}
            {typeof entry?.units === 'string' ? t(entry.units) : ''}
          </div>
        ))}
      </TableCell>
      <TableCell className="align-top font-mono">{row.parentA}</TableCell>
      <TableCell className="align-top font-mono">{row.parentB}</TableCell>
      <TableCell className="align-top">
        <span className="inline-flex items-center gap-1.5">
          <StatusDot on />
          {t(row.genotype)}
        </span>
      </TableCell>
      <TableCell className="align-top">
        <span className={chip}>{t(row.historical)}</span>
      </TableCell>
      <TableCell className="align-top">
        <span className={chip}>{t(row.researchStatus)}</span>
      </TableCell>
      <TableCell className="align-top">
        <span className="inline-flex items-center gap-1.5">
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
      </TableCell>
    </TableRow>
  );
});

/** Mounted afresh for every new set of rows, so save states and the message never carry over. */
export function ResultTable({ rows }: { rows: readonly ResultRow[] }) {
  const { t } = useTranslate();
  const [states, setStates] = useState<Readonly<Record<string, SaveState>>>({});
  const [message, setMessage] = useState<string | null>(null);
  const [touched, setTouched] = useState(false);
  // Guards a second click that lands before the row has re-rendered as disabled.
  const savingRows = useRef(new Set<string>());

  const onSave = useCallback(
    async (row: ResultRow, kind: SaveAction) => {
      const id = row.candidateId;
      if (savingRows.current.has(id)) return;
      savingRows.current.add(id);
      const setState = (state: SaveState) => setStates((current) => ({ ...current, [id]: state }));
      setState('saving');
      setMessage(null);
      setTouched(true);
      const input = rowCandidateInput(row, kind);
      try {
        await getCandidateStore().create(input);
        setState('saved');
      } catch (failure) {
        setState(isNameConflict(failure) ? 'conflict' : 'idle');
        setMessage(saveFailureText(failure, input.name, t));
      } finally {
        savingRows.current.delete(id);
      }
    },
    [t],
  );

  return (
    <div className="flex flex-col gap-3">
      <p className="text-xs text-muted-foreground">
        {t(
          'Relative application score used to prioritize candidate pairs; not a probability of breeding success.',
        )}
      </p>
      <Table aria-label={t('Candidate Results')}>
        <TableHeader>
          <TableRow>
            <TableHead>
              {t('Candidate')}
              <br />
              ID
            </TableHead>
            <TableHead>{t('Parent A')}</TableHead>
            <TableHead>{t('Parent B')}</TableHead>
            <TableHead>{t('Genotype')}</TableHead>
            <TableHead>
              {t('Historical')}
              <br />
              {t('cross')}
            </TableHead>
            <TableHead>
              {t('Expert review')}
              <br />
              {t('status')}
            </TableHead>
            <TableHead>{t('Actions')}</TableHead>
          </TableRow>
        </TableHeader>
        <TableBody>
          {rows.length === 0 ? (
            <TableRow>
              <TableCell colSpan={COLUMN_COUNT} className="py-6 text-center text-muted-foreground">
                {t('No candidate pairs match the current pool and generation rules.')}
              </TableCell>
            </TableRow>
          ) : (
            rows.map((row) => (
              <ResultTableRow
                key={row.candidateId}
                row={row}
                state={states[row.candidateId] ?? 'idle'}
                onSave={onSave}
              />
            ))
          )}
        </TableBody>
      </Table>
      {touched &&
        (message !== null ? (
          <p role="alert" className="text-sm text-destructive">
            {message}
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
