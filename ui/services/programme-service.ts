// The host's programmes: the list, switching, removal, and imports with their progress events.
import type { ChosenFile } from './file-dialogs';
import type { HostClient } from '@/host/host';

export const SAMPLE_PROGRAMME_ID = 'sample';
export const IMPORT_PROGRESS_EVENT = 'tandura://import-progress';

export interface ProgrammeCounts {
  lines?: number;
  genotyped_lines?: number;
  phenotyped_lines?: number;
  pedigree_lines?: number;
  plots?: number;
  trials?: number;
  markers?: number;
}

export interface TraitValidation {
  records?: number | null;
  heritability?: number | null;
  cross_validated_spearman?: number | null;
  forward_r?: number | null;
  /** Line-level r of the line folds: every imported programme has it, with recorded crosses or without. */
  line_r?: number | null;
}

export interface Programme {
  id: string;
  name: string;
  active: boolean;
  builtin: boolean;
  simulated: boolean;
  created: string | null;
  counts: ProgrammeCounts | null;
  validation: Record<string, TraitValidation> | null;
  sources: { role: string; file: string }[];
  /** The size of the programme's reference database file; null when the host could not read it. */
  database_bytes?: number | null;
  /** The model bundle's folder; null for the sample, whose bundle is the engine's own. */
  bundle: string | null;
}

export type ImportFileRole = 'pedigree' | 'phenotypes' | 'genotypes' | 'map';

/** A file chosen in the host's dialog (its token), or a path the host may read without one (serve mode). */
export type ImportFile = { token: string } | string;

export interface ImportFiles {
  pedigree: ImportFile;
  phenotypes: ImportFile;
  genotypes: ImportFile;
  map?: ImportFile;
}

export interface ImportProgress {
  import_id: string;
  stage: string;
  subject?: string;
  step?: string;
  done: number;
  total: number;
}

/** One problem the import found, as the tool reports it. */
export interface ImportProblem {
  code?: string;
  summary?: string;
  message?: string;
  count?: number;
  examples?: {
    file?: string;
    line?: number;
    column?: number;
    column_name?: string;
    value?: string;
    message?: string;
  }[];
}

/** The tool's report; only the members the dialog shows are typed. */
export interface ImportReport {
  counts?: {
    lines?: number;
    pedigree_links?: number;
    founders?: number;
    plots?: number;
    trials?: number;
    genotyped_lines?: { matched?: number; unmatched?: number; kept?: number };
    markers?: { read?: number; kept?: number; dropped?: Record<string, number> };
    traits?: Record<string, { records?: number; lines?: number }>;
  };
  warnings?: ImportProblem[];
  errors?: ImportProblem[];
  validation?: Record<string, TraitValidation & Record<string, unknown>>;
}

export interface ImportEnd {
  import_id: string;
  outcome: 'done' | 'failed' | 'cancelled';
  programme_id?: string;
  message?: string;
  report?: ImportReport;
}

export type ImportEvent = ImportProgress | ImportEnd;

export function isImportEnd(event: ImportEvent): event is ImportEnd {
  return 'outcome' in event;
}

export interface ProgrammeService {
  list(): Promise<Programme[]>;
  /** Resolves once the host has switched; the page must then start again on the new data. */
  activate(id: string): Promise<string>;
  remove(id: string): Promise<void>;
  startImport(name: string, files: ImportFiles): Promise<string>;
  cancelImport(importId: string): Promise<void>;
  /** Shows the host's file dialog for one of the import's files; null when the user cancelled. */
  pickFile(role: ImportFileRole): Promise<ChosenFile | null>;
  /** Every import event from now on, until the returned function is called. */
  listen(onEvent: (event: ImportEvent) => void): Promise<() => void>;
}

function eventPayload(message: unknown): ImportEvent | undefined {
  if (!message || typeof message !== 'object') return undefined;
  const payload = (message as { payload?: unknown }).payload;
  if (!payload || typeof payload !== 'object') return undefined;
  return typeof (payload as { import_id?: unknown }).import_id === 'string'
    ? (payload as ImportEvent)
    : undefined;
}

export function createProgrammeService(host: HostClient): ProgrammeService {
  return {
    list: () => host.invoke<Programme[]>('programme_list'),
    activate: (id) => host.invoke<string>('programme_activate', { id }),
    async remove(id) {
      await host.invoke('programme_remove', { id });
    },
    startImport: (name, files) =>
      host.invoke<string>('programme_import_start', { name, ...files, map: files.map ?? null }),
    async cancelImport(importId) {
      await host.invoke('programme_import_cancel', { import_id: importId });
    },
    pickFile: (role) => host.invoke<ChosenFile | null>('programme_pick_files', { role }),
    async listen(onEvent) {
      let live = true;
      const handler = host.channel((message) => {
        const event = eventPayload(message);
        if (live && event) onEvent(event);
      });
      const id = await host.invoke<number>('plugin:event|listen', {
        event: IMPORT_PROGRESS_EVENT,
        target: { kind: 'Any' },
        handler,
      });
      return () => {
        live = false;
        void host
          .invoke('plugin:event|unlisten', { event: IMPORT_PROGRESS_EVENT, eventId: id })
          .catch(() => {});
      };
    },
  };
}
