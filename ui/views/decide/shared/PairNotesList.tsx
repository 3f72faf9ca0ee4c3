// The notes kept on a parent pair, newest first, each with its date and, for a saved candidate's note, the
// candidate it was written in.
import { useTranslate } from '@/i18n/language';
import { useFormat } from '@/i18n/use-format';
import type { PairNotes } from './use-pair-notes';

export function PairNotesList({ notes, failed }: PairNotes) {
  const { t } = useTranslate();
  const format = useFormat();
  if (failed) {
    return <p className="text-sm text-destructive">{t('Research notes could not be loaded.')}</p>;
  }
  if (notes === null) return <p className="text-sm text-muted-foreground">{t('Loading research notes…')}</p>;
  if (notes.length === 0) {
    return <p className="text-sm text-muted-foreground">{t('No research notes on this pair yet.')}</p>;
  }
  return (
    <ul
      className="flex max-h-60 flex-col gap-2 overflow-y-auto"
      aria-label={t('Research notes on this pair')}
    >
      {notes.map((note) => (
        <li key={note.key} className="rounded-md border border-border bg-secondary/40 px-3 py-2 text-sm">
          <div className="text-xs text-muted-foreground">
            <span className="tabular-nums">{format.dateTime(note.at)}</span>
            {note.kind === 'candidate' && (
              <span> · {t('Note of the candidate “{name}”', { name: note.candidateName })}</span>
            )}
          </div>
          <p className="break-words whitespace-pre-wrap">{note.text}</p>
        </li>
      ))}
    </ul>
  );
}
