// The host's file dialogs: the user chooses, the page gets a token per file (and its path to show), and the
// host reads or writes the file for that token. Without a dialog (serve mode, a plain browser) the file is
// offered as a download instead.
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
  /** Writes `bytes` likewise (a picture); they cross the bridge as base64, which carries text only. */
  writeBytes(token: string, bytes: Uint8Array): Promise<string>;
}

/** Bytes as standard base64, a slice at a time so no call gets more arguments than an engine allows. */
export function toBase64(bytes: Uint8Array): string {
  const SLICE = 0x8000;
  let binary = '';
  for (let at = 0; at < bytes.length; at += SLICE) {
    binary += String.fromCharCode(...bytes.subarray(at, at + SLICE));
  }
  return btoa(binary);
}

export function hostFileDialogs(host: HostClient): FileDialogs {
  return {
    save: (options) => host.invoke<ChosenFile | null>('dialog_save', { ...options }),
    open: (options) => host.invoke<ChosenFile[] | null>('dialog_open', { ...options }),
    async writeText(token, text) {
      const written = await host.invoke<{ path: string }>('dialog_write_text', { token, text });
      return written.path;
    },
    async writeBytes(token, bytes) {
      const base64 = toBase64(bytes);
      const written = await host.invoke<{ path: string }>('dialog_write_bytes', { token, base64 });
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

export interface BinaryFile {
  suggestedName: string;
  filter: FileFilter;
  blob: Blob;
}

/** Asks where to save; null when there is no dialog to ask with. */
async function chooseTarget(
  dialogs: FileDialogs,
  suggestedName: string,
  filter: FileFilter,
): Promise<ChosenFile | 'cancelled' | null> {
  try {
    return (await dialogs.save({ suggestedName, filters: [filter] })) ?? 'cancelled';
  } catch (error) {
    if (!isDialogUnavailable(error)) throw error;
    return null;
  }
}

/** Writes a text file where the user chooses in the save dialog, or offers it as a download without one. */
export async function saveTextFile(host: HostClient, file: TextFile): Promise<SaveOutcome> {
  const dialogs = hostFileDialogs(host);
  const chosen = await chooseTarget(dialogs, file.suggestedName, file.filter);
  if (chosen === 'cancelled') return { kind: 'cancelled' };
  if (chosen === null) {
    offerDownload(new Blob([file.text], { type: file.contentType }), file.suggestedName);
    return { kind: 'downloaded', name: file.suggestedName };
  }
  return { kind: 'written', path: await dialogs.writeText(chosen.token, file.text) };
}

/** Writes a binary file (a picture) the same way: to the chosen file, or as a download without a dialog. */
export async function saveBinaryFile(host: HostClient, file: BinaryFile): Promise<SaveOutcome> {
  const dialogs = hostFileDialogs(host);
  const chosen = await chooseTarget(dialogs, file.suggestedName, file.filter);
  if (chosen === 'cancelled') return { kind: 'cancelled' };
  if (chosen === null) {
    offerDownload(file.blob, file.suggestedName);
    return { kind: 'downloaded', name: file.suggestedName };
  }
  const bytes = new Uint8Array(await file.blob.arrayBuffer());
  return { kind: 'written', path: await dialogs.writeBytes(chosen.token, bytes) };
}

/** YYYY-MM-DD of the local calendar day, for file names the user sees. */
export function localDate(now: Date = new Date()): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}
