// A research note on the current pair: it opens empty (the suggested wording is only a placeholder) and
// "Save Note" keeps it in the workspace under the pair.
import { Loader2Icon } from 'lucide-react';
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
import { AlertLine } from '../shared/AlertLine';
import { NotesField } from '../shared/NotesField';

export const DEFAULT_RESEARCH_NOTE =
  'Research note: compare phenotype coverage for both parents before drawing conclusions. Estimates are exploratory only.';

export interface ResearchNoteDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  note: string;
  onNoteChange: (note: string) => void;
  idA: string | undefined;
  idB: string | undefined;
  saving: boolean;
  /** The failure of the last save, already translated. */
  message: string | null;
  onSave: () => void;
}

export function ResearchNoteDialog({
  open,
  onOpenChange,
  note,
  onNoteChange,
  idA,
  idB,
  saving,
  message,
  onSave,
}: ResearchNoteDialogProps) {
  const { t } = useTranslate();
  return (
    <Dialog open={open} onOpenChange={(next) => !saving && onOpenChange(next)}>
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
          disabled={saving}
        />
        <p className="text-xs text-muted-foreground">
          {t('Attached to')} <span className="font-mono">{idA ?? '—'}</span> ×{' '}
          <span className="font-mono">{idB ?? '—'}</span> {t('· not an approved recommendation')}
        </p>
        {message !== null && <AlertLine>{message}</AlertLine>}
        <DialogFooter className="items-center sm:justify-between">
          <span className="text-xs text-muted-foreground">{t('Local SQLite workspace · no cloud sync')}</span>
          <div className="flex gap-2">
            <DialogClose asChild>
              <Button variant="outline" disabled={saving}>
                {t('Cancel')}
              </Button>
            </DialogClose>
            <Button onClick={onSave} disabled={saving || note.trim() === ''}>
              {saving && <Loader2Icon className="animate-spin" aria-hidden />}
              {t('Save Note')}
            </Button>
          </div>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
