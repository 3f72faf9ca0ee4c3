// The import dialog's state: the name and files asked for, the running import's progress (events that come before
// its id are held until the id is known) and how it ended.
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
import { DEFAULT_PROGENY, type ProgenySetting } from '@/engine/progeny-setting';
import { useImportColumns, type ListedFiles } from './use-import-columns';

export type FileRole = ImportFileRole;

/** What a file field holds: the path shown, and the dialog's token while the path is the one chosen there. */
export interface FileField {
  path: string;
  token?: string;
}

function importFile(field: FileField): ImportFile {
  return field.token ? { token: field.token } : field.path.trim();
}

export const NO_FILE_DIALOG = 'The file dialog is not available here: type the full path of each file.';

export type Step =
  { kind: 'form' } | { kind: 'running'; importId: string | undefined } | { kind: 'ended'; end: ImportEnd };

export function useProgrammeImport(open: boolean, programmes: ProgrammeService) {
  const { t } = useTranslate();
  const [name, setName] = useState('');
  const [files, setFiles] = useState<Record<FileRole, FileField>>({
    pedigree: { path: '' },
    phenotypes: { path: '' },
    genotypes: { path: '' },
    map: { path: '' },
  });
  const listed: ListedFiles = {};
  for (const role of ['phenotypes', 'pedigree', 'map'] as const) {
    if (files[role].path.trim() !== '') listed[role] = importFile(files[role]);
  }
  const columns = useImportColumns(programmes, listed);
  const [progeny, setProgeny] = useState<ProgenySetting>(DEFAULT_PROGENY);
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
      const id = await programmes.startImport(
        name,
        {
          phenotypes: importFile(files.phenotypes),
          genotypes: importFile(files.genotypes),
          ...(files.pedigree.path.trim() ? { pedigree: importFile(files.pedigree) } : {}),
          ...(files.map.path.trim() ? { map: importFile(files.map) } : {}),
        },
        { ...columns.choices(), progeny },
      );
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
    [files.phenotypes, files.genotypes].every((field) => field.path.trim() !== '') &&
    columns.problems.length === 0;
  const typePath = (role: FileRole, path: string) =>
    setFiles((current) => ({ ...current, [role]: { path } }));
  return {
    name,
    setName,
    files,
    columns,
    progeny,
    setProgeny,
    typePath,
    step,
    progress,
    failure,
    running,
    ready,
    reset,
    choose,
    start,
    cancel,
  };
}

export type ProgrammeImport = ReturnType<typeof useProgrammeImport>;
