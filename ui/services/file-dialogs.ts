// The host's file dialogs: the user chooses, the page gets a token per file (and its path to show), and the
// host reads or writes the file for that token. Without a dialog (serve mode, a plain browser) a text file
// is offered as a download instead.
import { offerDownload } from './download';
import { HOST_UNAVAILABLE, isHostError, type HostClient } from '@/host/host';

export interface FileFilter {
  name: string;
  /** Without the dot: `csv`. */
  extensions: string[];
}

export interface ChosenFile {
  token: string;
  path: string;
  name: string;
}

export interface SaveDialogOptions {
  title?: string;
  suggestedName: string;
  filters: FileFilter[];
}

export interface OpenDialogOptions {
  title?: string;
  filters: FileFilter[];
  multiple?: boolean;
}

export interface FileDialogs {
  /** The file to write, or null when the user cancelled. */
  save(options: SaveDialogOptions): Promise<ChosenFile | null>;
  /** The files to read, or null when the user cancelled. */
  open(options: OpenDialogOptions): Promise<ChosenFile[] | null>;
  /** Writes `text` to the file a save dialog chose, replacing it whole; resolves with its path. */
  writeText(token: string, text: string): Promise<string>;
}

export function hostFileDialogs(host: HostClient): FileDialogs {
  return {
    save: (options) => host.invoke<ChosenFile | null>('dialog_save', { ...options }),
    open: (options) => host.invoke<ChosenFile[] | null>('dialog_open', { ...options }),
    async writeText(token, text) {
      const written = await host.invoke<{ path: string }>('dialog_write_text', { token, text });
      return written.path;
    },
  };
}

/** True when no dialog can be shown at all (no host, or a host without a window). */
export function isDialogUnavailable(error: unknown): boolean {
  return isHostError(error, HOST_UNAVAILABLE);
}

export type SaveOutcome =
  { kind: 'written'; path: string } | { kind: 'downloaded'; name: string } | { kind: 'cancelled' };

export interface TextFile {
  suggestedName: string;
  filter: FileFilter;
  contentType: string;
  text: string;
}

/** Writes a text file where the user chooses in the save dialog, or offers it as a download without one. */
export async function saveTextFile(host: HostClient, file: TextFile): Promise<SaveOutcome> {
  const dialogs = hostFileDialogs(host);
  let chosen: ChosenFile | null;
  try {
    chosen = await dialogs.save({ suggestedName: file.suggestedName, filters: [file.filter] });
  } catch (error) {
    if (!isDialogUnavailable(error)) throw error;
    offerDownload(new Blob([file.text], { type: file.contentType }), file.suggestedName);
    return { kind: 'downloaded', name: file.suggestedName };
  }
  if (!chosen) return { kind: 'cancelled' };
  return { kind: 'written', path: await dialogs.writeText(chosen.token, file.text) };
}

/** YYYY-MM-DD of the local calendar day, for file names the user sees. */
export function localDate(now: Date = new Date()): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}
