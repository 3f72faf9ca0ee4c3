// The host's programmes: the list, switching, removal, and imports with their progress events.
import type { ProgenySetting } from '@/engine/progeny-setting';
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
  /** None for a programme that records no parents. */
  pedigree?: ImportFile;
  phenotypes: ImportFile;
  genotypes: ImportFile;
  map?: ImportFile;
}

/** What the import makes of one column of a file, as `tandura-import --list-columns` says. */
export interface ListedColumn {
  name: string;
  /** id, trial, year, n, trait, trait_name, value, design, parent_a, parent_b, marker, chromosome, cm, bp, skipped or ignored. */
  role: string;
  /** The trait code of a trait column. */
  trait?: string;
}

export type TraitDirections = 'higher' | 'lower' | 'higher-or-lower' | 'lower-or-higher';

/** A trait's definition in the words of the import's traits file. */
export interface TraitDefinition {
  code: string;
  name: string;
  unit: string;
  decimals: number;
  directions: TraitDirections;
  kind: 'continuous' | 'rating';
  min: number | null;
  max: number | null;
}

export interface ListedTrait extends TraitDefinition {
  /** The phenotype column it is read from; null in a long layout. */
  column: string | null;
  defined_by: 'traits file' | 'known' | 'inferred';
  possible_rating: boolean;
  records: number;
  /** Lines with records; absent when the rows could not be read. */
  lines?: number;
}

export interface ColumnListing {
  files: { role: ImportFileRole; file: string; layout?: 'wide' | 'long'; columns: ListedColumn[] }[];
  traits?: ListedTrait[];
  errors?: ImportProblem[];
  warnings?: ImportProblem[];
}

/** Per column name, the role the breeder gave it (a role word, a trait code, or `skip`). */
export type ColumnChoices = Record<string, string>;

export interface ImportChoices {
  columns?: ColumnChoices;
  traits?: TraitDefinition[];
  /** How the programme makes lines; absent: recombinant inbred lines selected at F∞. */
  progeny?: ProgenySetting;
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
  file?: string;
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
  startImport(name: string, files: ImportFiles, choices?: ImportChoices): Promise<string>;
  /** The columns the import finds in the files given (the genotypes are not read), with `columns` applied. */
  listColumns(files: Partial<ImportFiles>, columns?: ColumnChoices): Promise<ColumnListing>;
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
    startImport: (name, files, choices = {}) =>
      host.invoke<string>('programme_import_start', {
        name,
        ...files,
        pedigree: files.pedigree ?? null,
        map: files.map ?? null,
        columns: choices.columns ?? null,
        traits: choices.traits ?? null,
        progeny: choices.progeny
          ? choices.progeny.type === 'dh'
            ? { type: 'dh' }
            : { type: 'ril', generation: choices.progeny.generation }
          : null,
      }),
    listColumns: (files, columns = {}) =>
      host.invoke<ColumnListing>('programme_import_columns', {
        phenotypes: files.phenotypes,
        pedigree: files.pedigree ?? null,
        map: files.map ?? null,
        columns,
      }),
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
