// A note on the current pair; it is only drafted here and not kept once the dialog closes.
import { useTranslate } from '@/i18n/language';
import { Button } from '@/shell/ui/button';
import {
  Dialog,
  DialogClose,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from '@/shell/ui/dialog';
import { NotesField } from '../shared/NotesField';

/** Shown as the empty note's placeholder: a hint, never the note's text. */
export const DEFAULT_RESEARCH_NOTE =
  'Research note: compare phenotype coverage for both parents before drawing conclusions. Estimates are exploratory only.';

export interface ResearchNoteDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  note: string;
  onNoteChange: (note: string) => void;
  idA: string | undefined;
  idB: string | undefined;
}

export function ResearchNoteDialog({
  open,
  onOpenChange,
  note,
  onNoteChange,
  idA,
  idB,
}: ResearchNoteDialogProps) {
  const { t } = useTranslate();
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{t('Add Research Note')}</DialogTitle>
          <DialogDescription>{t('Document your reasoning for this parent pair.')}</DialogDescription>
        </DialogHeader>
        <NotesField
          label={t('Note')}
          value={note}
          onValue={onNoteChange}
          placeholder={t(DEFAULT_RESEARCH_NOTE)}
          rows={5}
          counter
        />
        <p className="text-xs text-muted-foreground">
          {t('Attached to')} <span className="font-mono">{idA ?? '—'}</span> ×{' '}
          <span className="font-mono">{idB ?? '—'}</span> {t('· final-v1 · not an approved recommendation')}
        </p>
        <DialogFooter className="items-center sm:justify-between">
          <span className="text-xs text-muted-foreground">{t('Local SQLite workspace · no cloud sync')}</span>
          <div className="flex gap-2">
            <DialogClose asChild>
              <Button variant="outline">{t('Cancel')}</Button>
            </DialogClose>
            <DialogClose asChild>
              <Button>{t('Save Note')}</Button>
            </DialogClose>
          </div>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
