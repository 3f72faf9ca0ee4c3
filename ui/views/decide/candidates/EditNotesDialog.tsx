// The Edit Notes dialog; while the notes are being saved nothing closes it.
import type { FormEvent } from 'react';
import { Loader2Icon } from 'lucide-react';
import { useTranslate } from '@/i18n/language';
import { Button } from '@/shell/ui/button';
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from '@/shell/ui/dialog';
import { AlertLine } from '@/views/decide/shared/AlertLine';
import { noticeText, type Notice } from '@/shell/notice';
import { NotesField } from '../shared/NotesField';

export interface NotesForm {
  candidateId: string;
  candidateName: string;
  text: string;
  message: Notice | null;
}

export interface EditNotesDialogProps {
  form: NotesForm | null;
  saving: boolean;
  onText: (text: string) => void;
  onClose: () => void;
  onSave: () => void;
}

export function EditNotesDialog({ form, saving, onText, onClose, onSave }: EditNotesDialogProps) {
  const { t } = useTranslate();
  const close = () => {
    if (!saving) onClose();
  };
  const submit = (event: FormEvent) => {
    event.preventDefault();
    onSave();
  };
  return (
    <Dialog open={form !== null} onOpenChange={(open) => !open && close()}>
      <DialogContent
        onEscapeKeyDown={(event) => saving && event.preventDefault()}
        onInteractOutside={(event) => saving && event.preventDefault()}
      >
        {form && (
          <form onSubmit={submit} className="grid gap-4">
            <DialogHeader>
              <DialogTitle>{t('Edit Notes')}</DialogTitle>
              <DialogDescription className="break-words">{form.candidateName}</DialogDescription>
            </DialogHeader>
            <NotesField
              label={t('Research notes')}
              value={form.text}
              onValue={onText}
              disabled={saving}
              className="max-h-80 min-h-32"
            />
            {form.message !== null && <AlertLine>{noticeText(form.message, t)}</AlertLine>}
            <DialogFooter>
              <Button variant="outline" disabled={saving} onClick={close}>
                {t('Cancel')}
              </Button>
              <Button type="submit" disabled={saving}>
                {saving && <Loader2Icon className="animate-spin" aria-hidden />}
                {t('Save Notes')}
              </Button>
            </DialogFooter>
          </form>
        )}
      </DialogContent>
    </Dialog>
  );
}
