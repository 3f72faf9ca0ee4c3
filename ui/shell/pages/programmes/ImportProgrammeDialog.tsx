// Importing a programme: the files and a name, then every stage's progress, then the report and "Use this programme".
import { useEffect, useRef, useState } from 'react';
import { useTranslate } from '@/i18n/language';
import { isHostError } from '@/host/host';
import {
  isImportEnd,
  type ImportEnd,
  type ImportEvent,
  type ImportFile,
  type ImportFileRole,
  type ImportProgress,
  type ProgrammeService,
} from '@/services/programme-service';
import { Button } from '@/shell/ui/button';
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from '@/shell/ui/dialog';
import { Input } from '@/shell/ui/input';
import { Label } from '@/shell/ui/label';
import { ImportReportView } from './ImportReportView';
import { IMPORT_STAGES, STAGE_LABELS } from './import-stages';
import { FailureAlert } from '../../status';

type FileRole = ImportFileRole;

/** What a file field holds: the path shown, and the dialog's token while the path is the one chosen there. */
interface FileField {
  path: string;
  token?: string;
}

function importFile(field: FileField): ImportFile {
  return field.token ? { token: field.token } : field.path.trim();
}

const FILE_FIELDS: readonly { role: FileRole; label: string; optional?: boolean }[] = [
  { role: 'pedigree', label: 'Pedigree (CSV)' },
  { role: 'phenotypes', label: 'Phenotypes (CSV)' },
  { role: 'genotypes', label: 'Genotypes (VCF or HapMap)' },
  { role: 'map', label: 'Genetic map (CSV, optional)', optional: true },
];

export const NO_FILE_DIALOG = 'The file dialog is not available here: type the full path of each file.';

interface ImportProgrammeDialogProps {
  open: boolean;
  programmes: ProgrammeService;
  onOpenChange: (open: boolean) => void;
  onUse: (programmeId: string) => void;
}

type Step =
  { kind: 'form' } | { kind: 'running'; importId: string | undefined } | { kind: 'ended'; end: ImportEnd };

export function ImportProgrammeDialog({ open, programmes, onOpenChange, onUse }: ImportProgrammeDialogProps) {
  const { t } = useTranslate();
  const [name, setName] = useState('');
  const [files, setFiles] = useState<Record<FileRole, FileField>>({
    pedigree: { path: '' },
    phenotypes: { path: '' },
    genotypes: { path: '' },
    map: { path: '' },
  });
  const [step, setStep] = useState<Step>({ kind: 'form' });
  const [progress, setProgress] = useState<ImportProgress[]>([]);
  const [failure, setFailure] = useState<string>();
  const importId = useRef<string>(undefined);
  const early = useRef<ImportEvent[]>([]);

  // Events may arrive before `programme_import_start` has answered with the id: those are kept until it has.
  useEffect(() => {
    if (!open) return;
    let stop: (() => void) | undefined;
    let live = true;
    const take = (event: ImportEvent) => {
      if (isImportEnd(event)) {
        setStep({ kind: 'ended', end: event });
      } else {
        setProgress((seen) => [...seen, event]);
      }
    };
    void programmes
      .listen((event) => {
        if (importId.current === undefined) early.current.push(event);
        else if (event.import_id === importId.current) take(event);
      })
      .then((unlisten) => {
        if (live) stop = unlisten;
        else unlisten();
      });
    return () => {
      live = false;
      stop?.();
    };
  }, [open, programmes]);

  const reset = () => {
    setStep({ kind: 'form' });
    setProgress([]);
    setFailure(undefined);
    importId.current = undefined;
    early.current = [];
  };

  const choose = async (role: FileRole) => {
    setFailure(undefined);
    try {
      const chosen = await programmes.pickFile(role);
      if (chosen) setFiles((current) => ({ ...current, [role]: { path: chosen.path, token: chosen.token } }));
    } catch (error) {
      setFailure(isHostError(error, 'unavailable') ? t(NO_FILE_DIALOG) : (error as Error).message);
    }
  };

  const start = async () => {
    setFailure(undefined);
    setProgress([]);
    early.current = [];
    setStep({ kind: 'running', importId: undefined });
    try {
      const id = await programmes.startImport(name, {
        pedigree: importFile(files.pedigree),
        phenotypes: importFile(files.phenotypes),
        genotypes: importFile(files.genotypes),
        ...(files.map.path.trim() ? { map: importFile(files.map) } : {}),
      });
      importId.current = id;
      setStep((current) => (current.kind === 'running' ? { kind: 'running', importId: id } : current));
      const held = early.current.filter((event) => event.import_id === id);
      early.current = [];
      for (const event of held) {
        if (isImportEnd(event)) setStep({ kind: 'ended', end: event });
        else setProgress((seen) => [...seen, event]);
      }
    } catch (error) {
      setStep({ kind: 'form' });
      setFailure((error as Error).message);
    }
  };

  const cancel = async () => {
    if (step.kind !== 'running' || step.importId === undefined) return;
    try {
      await programmes.cancelImport(step.importId);
    } catch (error) {
      setFailure((error as Error).message);
    }
  };

  const running = step.kind === 'running';
  const ready =
    name.trim() !== '' &&
    [files.pedigree, files.phenotypes, files.genotypes].every((field) => field.path.trim() !== '');
  return (
    <Dialog
      open={open}
      onOpenChange={(next) => {
        if (running) return; // an import runs until it ends or is cancelled
        if (!next) reset();
        onOpenChange(next);
      }}
    >
      <DialogContent className="sm:max-w-2xl" showCloseButton={!running} data-testid="import-dialog">
        <DialogHeader>
          <DialogTitle>{t('Import programme')}</DialogTitle>
          <DialogDescription>
            {t(
              'Your pedigree, phenotype and genotype files become a programme of its own, with its own workspace.',
            )}
          </DialogDescription>
        </DialogHeader>

        {step.kind === 'form' && (
          <form
            className="flex flex-col gap-3"
            onSubmit={(event) => {
              event.preventDefault();
              if (ready) void start();
            }}
          >
            <Label>
              {t('Programme name')}
              <Input value={name} onChange={(event) => setName(event.target.value)} maxLength={200} />
            </Label>
            {FILE_FIELDS.map(({ role, label }) => (
              <div key={role} className="flex items-end gap-2">
                <Label className="flex-1">
                  {t(label)}
                  <Input
                    value={files[role].path}
                    className="font-mono text-xs"
                    // A path typed over a chosen one is read only where the host allows (its import folder).
                    onChange={(event) =>
                      setFiles((current) => ({ ...current, [role]: { path: event.target.value } }))
                    }
                  />
                </Label>
                <Button
                  type="button"
                  variant="outline"
                  size="sm"
                  aria-label={t('Choose {file}', { file: t(label) })}
                  onClick={() => void choose(role)}
                >
                  {t('Choose…')}
                </Button>
              </div>
            ))}
            {failure !== undefined && <FailureAlert>{failure}</FailureAlert>}
            <DialogFooter>
              <Button type="submit" disabled={!ready}>
                {t('Start import')}
              </Button>
            </DialogFooter>
          </form>
        )}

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

        {step.kind === 'ended' && (
          <div className="flex flex-col gap-3">
            {step.end.outcome === 'done' && (
              <p role="status" className="text-sm font-medium">
                {t('The import is complete.')}
              </p>
            )}
            {step.end.outcome === 'cancelled' && (
              <p role="status" className="text-sm">
                {t('The import was cancelled. Nothing was kept.')}
              </p>
            )}
            {step.end.outcome === 'failed' && (
              <FailureAlert>
                {t('The import failed: {reason}', { reason: step.end.message ?? '' })}
              </FailureAlert>
            )}
            {step.end.report && step.end.outcome !== 'cancelled' && (
              <ImportReportView report={step.end.report} />
            )}
            <DialogFooter>
              {step.end.outcome === 'done' && step.end.programme_id ? (
                <Button onClick={() => step.end.programme_id && onUse(step.end.programme_id)}>
                  {t('Use this programme')}
                </Button>
              ) : (
                <Button variant="outline" onClick={reset}>
                  {t('Back to the files')}
                </Button>
              )}
            </DialogFooter>
          </div>
        )}
      </DialogContent>
    </Dialog>
  );
}

/** One row per stage: those done, the one running with its bar, and those still to come. */
function ImportProgressList({ progress }: { progress: ImportProgress[] }) {
  const { t } = useTranslate();
  const latest = new Map<string, ImportProgress>();
  for (const event of progress) latest.set(event.stage, event);
  const current = progress.at(-1);
  return (
    <ol aria-label={t('Import progress')} className="flex flex-col gap-2">
      {IMPORT_STAGES.filter((stage) => stage !== 'read_map' || latest.has(stage)).map((stage) => {
        const seen = latest.get(stage);
        const active = current?.stage === stage;
        const finished = seen !== undefined && !active;
        const fraction = seen && seen.total > 0 ? Math.min(1, seen.done / seen.total) : 0;
        return (
          <li key={stage} data-stage={stage} className="flex flex-col gap-1 text-sm">
            <div className="flex items-center justify-between gap-2">
              <span className={finished || active ? 'text-foreground' : 'text-muted-foreground'}>
                {t(STAGE_LABELS[stage])}
                {active && current?.subject ? ` · ${current.subject}` : ''}
              </span>
              <span className="text-xs text-muted-foreground">
                {finished ? t('Done') : active ? `${Math.round(fraction * 100)} %` : ''}
              </span>
            </div>
            {active && (
              <div
                role="progressbar"
                aria-label={t(STAGE_LABELS[stage])}
                aria-valuemin={0}
                aria-valuemax={100}
                aria-valuenow={Math.round(fraction * 100)}
                className="h-1.5 w-full overflow-hidden rounded-full bg-muted"
              >
                <div
                  className="h-full bg-primary transition-[width]"
                  style={{ width: `${fraction * 100}%` }}
                />
              </div>
            )}
          </li>
        );
      })}
    </ol>
  );
}
