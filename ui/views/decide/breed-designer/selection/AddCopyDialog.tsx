// Asks before "Add" saves a pair the workspace already holds: it makes a second candidate, named here.
import { useState } from 'react';
import { CopyPlusIcon } from 'lucide-react';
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
import { rowCandidateName, type ResultRow } from '../breed-designer-logic';

export function AddCopyDialog({
  row,
  onClose,
  onConfirm,
}: {
  /** The row to add again; null closes the dialog. */
  row: ResultRow | null;
  onClose: () => void;
  onConfirm: (row: ResultRow) => void;
}) {
  const { t } = useTranslate();
  // The last row asked about stays named while the dialog fades out.
  const [shown, setShown] = useState(row);
  if (row !== null && row !== shown) setShown(row);
  const pair = shown ? `${shown.parentA} × ${shown.parentB}` : '';
  return (
    <Dialog open={row !== null} onOpenChange={(next) => !next && onClose()}>
      <DialogContent role="alertdialog" className="sm:max-w-md">
        <DialogHeader>
          <DialogTitle>{t('Add a second copy?')}</DialogTitle>
          <DialogDescription>
            {t(
              '{pair} is saved already. Adding it makes a second candidate of the same pair, named "{name}".',
              { pair, name: shown ? rowCandidateName(shown, 'add') : '' },
            )}
          </DialogDescription>
        </DialogHeader>
        <DialogFooter>
          <Button variant="outline" onClick={onClose}>
            {t('Cancel')}
          </Button>
          <Button onClick={() => row && onConfirm(row)}>
            <CopyPlusIcon aria-hidden />
            {t('Add a second copy')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
