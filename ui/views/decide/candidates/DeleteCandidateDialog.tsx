// Asks before a candidate is removed for good.
import { Loader2Icon, Trash2Icon } from 'lucide-react';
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

export interface DeleteCandidateDialogProps {
  open: boolean;
  deleting: boolean;
  onClose: () => void;
  onConfirm: () => void;
}

export function DeleteCandidateDialog({ open, deleting, onClose, onConfirm }: DeleteCandidateDialogProps) {
  const { t } = useTranslate();
  return (
    <Dialog open={open} onOpenChange={(next) => !next && onClose()}>
      <DialogContent role="alertdialog" className="sm:max-w-md">
        <DialogHeader>
          <DialogTitle>{t('Delete candidate?')}</DialogTitle>
          <DialogDescription>
            {t(
              'This will permanently remove this candidate from your workspace. This action cannot be undone.',
            )}
          </DialogDescription>
        </DialogHeader>
        <DialogFooter>
          <Button variant="outline" onClick={onClose}>
            {t('Cancel')}
          </Button>
          <Button variant="destructive" disabled={deleting} onClick={onConfirm}>
            {deleting ? <Loader2Icon className="animate-spin" aria-hidden /> : <Trash2Icon aria-hidden />}
            {deleting ? t('Deleting…') : t('Delete')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
