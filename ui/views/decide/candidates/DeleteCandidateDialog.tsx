// Asks before a candidate is removed for good, naming it and its pair.
import { useState } from 'react';
import { Loader2Icon, Trash2Icon } from 'lucide-react';
import type { Candidate } from '@/services/candidate-types';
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
  /** The candidate to delete; null closes the dialog. */
  candidate: Candidate | null;
  deleting: boolean;
  onClose: () => void;
  onConfirm: () => void;
}

export function DeleteCandidateDialog({
  candidate,
  deleting,
  onClose,
  onConfirm,
}: DeleteCandidateDialogProps) {
  const { t } = useTranslate();
  // The last one asked about stays named while the dialog fades out.
  const [shown, setShown] = useState(candidate);
  if (candidate !== null && candidate !== shown) setShown(candidate);
  return (
    <Dialog open={candidate !== null} onOpenChange={(next) => !next && onClose()}>
      <DialogContent role="alertdialog" className="sm:max-w-md">
        <DialogHeader>
          <DialogTitle>{t('Delete candidate?')}</DialogTitle>
          <DialogDescription>
            {t(
              'This will permanently remove "{name}" ({parentA} × {parentB}) from your workspace. This action cannot be undone.',
              { name: shown?.name ?? '', parentA: shown?.parentA ?? '', parentB: shown?.parentB ?? '' },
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
