// Importing a programme: the files and a name, then every stage's progress, then the report and "Use this programme".
import { useTranslate } from '@/i18n/language';
import type { ProgrammeService } from '@/services/programme-service';
import { FailureAlert } from '@/shell/status';
import { Button } from '@/shell/ui/button';
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from '@/shell/ui/dialog';
import { ImportFilesForm } from './ImportFilesForm';
import { ImportOutcome } from './ImportOutcome';
import { ImportProgressList } from './ImportProgressList';
import { useProgrammeImport } from './use-programme-import';

export { NO_FILE_DIALOG } from './use-programme-import';

interface ImportProgrammeDialogProps {
  open: boolean;
  programmes: ProgrammeService;
  onOpenChange: (open: boolean) => void;
  onUse: (programmeId: string) => void;
}

export function ImportProgrammeDialog({ open, programmes, onOpenChange, onUse }: ImportProgrammeDialogProps) {
  const { t } = useTranslate();
  const flow = useProgrammeImport(open, programmes);
  const { step, progress, failure, running, reset, cancel } = flow;
  return (
    <Dialog
      open={open}
      onOpenChange={(next) => {
        if (running) return; // an import runs until it ends or is cancelled
        if (!next) reset();
        onOpenChange(next);
      }}
    >
      <DialogContent
        className="max-h-[95vh] overflow-y-auto sm:max-w-3xl"
        showCloseButton={!running}
        data-testid="import-dialog"
      >
        <DialogHeader>
          <DialogTitle>{t('Import programme')}</DialogTitle>
          <DialogDescription>
            {t(
              'Your pedigree, phenotype and genotype files become a programme of its own, with its own workspace.',
            )}
          </DialogDescription>
        </DialogHeader>

        {step.kind === 'form' && <ImportFilesForm flow={flow} />}

        {step.kind === 'running' && (
          <div className="flex flex-col gap-3">
            <ImportProgressList progress={progress} />
            {failure !== undefined && <FailureAlert>{failure}</FailureAlert>}
            <DialogFooter>
              <Button variant="outline" disabled={step.importId === undefined} onClick={() => void cancel()}>
                {t('Cancel import')}
              </Button>
            </DialogFooter>
          </div>
        )}

        {step.kind === 'ended' && <ImportOutcome end={step.end} onUse={onUse} onBack={reset} />}
      </DialogContent>
    </Dialog>
  );
}
