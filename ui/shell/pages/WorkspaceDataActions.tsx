// Settings' workspace buttons: export every candidate, back the workspace up, and restore a backup after asking.
import { useTraits } from '@/programme/trait-table-context';
import { useState } from 'react';
import { ArchiveRestoreIcon, FileDownIcon, Loader2Icon, SaveIcon } from 'lucide-react';
import { useTranslate } from '@/i18n/language';
import { exportCandidates, type ExportFormat } from '@/services/candidate-export';
import { isDialogUnavailable, type ChosenFile } from '@/services/file-dialogs';
import { isHostError } from '@/host/host';
import { RESTORE_INVALID, RESTORE_OTHER_PROGRAMME, workspaceFiles } from '@/services/workspace-files';
import { useServices } from '@/shell/services-context';
import { Button } from '@/shell/ui/button';
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from '@/shell/ui/dialog';
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
} from '@/shell/ui/dropdown-menu';
import { failureNotice, type Notice } from '@/shell/notice';
import { saveOutcomeNotice } from '@/shell/save-outcome';
import { ActionStatus, NO_DIALOG_NOTICE, savedFileMessage, useActionRunner } from './ActionStatus';

/** A refusal the page can explain, or the host's own words. */
function restoreFailure(error: unknown): Notice {
  if (isDialogUnavailable(error)) return NO_DIALOG_NOTICE;
  if (isHostError(error, RESTORE_INVALID)) {
    return failureNotice('The backup was not restored, and nothing was changed: ', error);
  }
  return failureNotice('Could not restore the backup. ', error);
}

type RestoreStep = { step: 'confirm' } | { step: 'other-programme'; file: ChosenFile; reason: string } | null;

export function WorkspaceDataActions({ onRestored }: { onRestored: () => void }) {
  const { t } = useTranslate();
  const services = useServices();
  const traits = useTraits();
  const files = workspaceFiles(services.host);
  const { busy, message, run } = useActionRunner();
  const [restoreStep, setRestoreStep] = useState<RestoreStep>(null);

  const exportAll = (format: ExportFormat) =>
    run(async () => {
      try {
        const all = await services.candidates.list();
        const outcome = await exportCandidates(services, all, format, traits, 'workspace');
        const notice = saveOutcomeNotice(outcome);
        return notice && { notice, failed: false };
      } catch (error) {
        return { notice: failureNotice('Could not export. ', error), failed: true };
      }
    });

  const backup = () =>
    run(() =>
      savedFileMessage(
        () => files.backup(),
        'Workspace backed up to {path}',
        'Could not back up the workspace. ',
      ),
    );

  const restore = (file: ChosenFile | null, acceptOtherProgramme: boolean) =>
    run(async () => {
      try {
        const chosen = file ?? (await files.chooseBackup());
        if (!chosen) return null;
        try {
          const restored = await files.restore(chosen, acceptOtherProgramme);
          onRestored();
          return {
            notice: {
              text: 'Workspace restored from {path}. The previous workspace was kept as {file}.',
              values: { path: restored.path, file: restored.keptFile },
            },
            failed: false,
          };
        } catch (error) {
          if (isHostError(error, RESTORE_OTHER_PROGRAMME)) {
            setRestoreStep({ step: 'other-programme', file: chosen, reason: error.message });
            return null;
          }
          throw error;
        }
      } catch (error) {
        return { notice: restoreFailure(error), failed: true };
      }
    });

  return (
    <div className="flex flex-col gap-3 pt-3">
      <div className="flex flex-wrap gap-2">
        <DropdownMenu>
          <DropdownMenuTrigger asChild>
            <Button variant="outline" size="sm" disabled={busy}>
              <FileDownIcon aria-hidden />
              {t('Export workspace data')}
            </Button>
          </DropdownMenuTrigger>
          <DropdownMenuContent align="start">
            <DropdownMenuItem onSelect={() => void exportAll('json')}>{t('Export as JSON')}</DropdownMenuItem>
            <DropdownMenuItem onSelect={() => void exportAll('csv')}>{t('Export as CSV')}</DropdownMenuItem>
          </DropdownMenuContent>
        </DropdownMenu>
        <Button variant="outline" size="sm" disabled={busy} onClick={() => void backup()}>
          <SaveIcon aria-hidden />
          {t('Backup local workspace')}
        </Button>
        <Button
          variant="outline"
          size="sm"
          disabled={busy}
          onClick={() => setRestoreStep({ step: 'confirm' })}
        >
          <ArchiveRestoreIcon aria-hidden />
          {t('Restore backup')}
        </Button>
        {busy && (
          <Loader2Icon className="size-4 animate-spin self-center text-muted-foreground" aria-hidden />
        )}
      </div>
      <ActionStatus message={message} />

      <Dialog open={restoreStep !== null} onOpenChange={(open) => !open && setRestoreStep(null)}>
        <DialogContent role="alertdialog" className="sm:max-w-md">
          {restoreStep?.step === 'other-programme' ? (
            <>
              <DialogHeader>
                <DialogTitle>{t('Backup from another programme')}</DialogTitle>
                <DialogDescription>
                  {t('This backup was made from another programme. Restore it into this workspace anyway?')}
                </DialogDescription>
              </DialogHeader>
              <p className="text-xs text-muted-foreground">{restoreStep.reason}</p>
              <DialogFooter>
                <Button variant="outline" onClick={() => setRestoreStep(null)}>
                  {t('Cancel')}
                </Button>
                <Button
                  onClick={() => {
                    const file = restoreStep.file;
                    setRestoreStep(null);
                    void restore(file, true);
                  }}
                >
                  {t('Restore anyway')}
                </Button>
              </DialogFooter>
            </>
          ) : (
            <>
              <DialogHeader>
                <DialogTitle>{t('Restore a backup?')}</DialogTitle>
                <DialogDescription>
                  {t(
                    'The workspace is replaced by the backup you choose, once it has been checked. A copy of the current workspace is kept beside it first.',
                  )}
                </DialogDescription>
              </DialogHeader>
              <DialogFooter>
                <Button variant="outline" onClick={() => setRestoreStep(null)}>
                  {t('Cancel')}
                </Button>
                <Button
                  onClick={() => {
                    setRestoreStep(null);
                    void restore(null, false);
                  }}
                >
                  {t('Choose backup…')}
                </Button>
              </DialogFooter>
            </>
          )}
        </DialogContent>
      </Dialog>
    </div>
  );
}
