// Backup and restore of the workspace database and the diagnostic log, through the host's file dialogs.
import { hostFileDialogs, localDate, type ChosenFile } from './file-dialogs';
import type { HostClient } from '@/host/host';

export const BACKUP_FILTER = { name: 'Tandura workspace backup', extensions: ['sqlite', 'db'] };
export const LOG_ARCHIVE_FILTER = { name: 'Compressed archive (.tar.gz)', extensions: ['tar.gz'] };

/** Failure codes of `workspace_restore` the page acts on. */
export const RESTORE_INVALID = 'invalid';
export const RESTORE_OTHER_PROGRAMME = 'other_programme';

export function backupFileName(now: Date = new Date()): string {
  return `tandura-workspace-${localDate(now)}.sqlite`;
}

export function logArchiveName(now: Date = new Date()): string {
  return `tandura-logs-${localDate(now)}.tar.gz`;
}

export interface RestoreResult {
  /** The backup it was restored from. */
  path: string;
  /** The workspace as it was, kept beside the new one. */
  keptFile: string;
  keptPath: string;
  programme: string;
}

export interface WorkspaceFiles {
  /** A consistent copy of the workspace where the user chooses; the path written, or null if cancelled. */
  backup(): Promise<string | null>;
  /** The backup file the user picks, or null if cancelled. */
  chooseBackup(): Promise<ChosenFile | null>;
  /** Replaces the workspace with the chosen backup, once the host has checked it. */
  restore(file: ChosenFile, acceptOtherProgramme?: boolean): Promise<RestoreResult>;
  openLogFolder(): Promise<void>;
  /** The log files as one archive where the user chooses; the path written, or null if cancelled. */
  exportLogs(): Promise<string | null>;
}

export function workspaceFiles(host: HostClient): WorkspaceFiles {
  const dialogs = hostFileDialogs(host);
  return {
    async backup() {
      const chosen = await dialogs.save({ suggestedName: backupFileName(), filters: [BACKUP_FILTER] });
      if (!chosen) return null;
      const written = await host.invoke<{ path: string }>('workspace_backup', { token: chosen.token });
      return written.path;
    },
    async chooseBackup() {
      const chosen = await dialogs.open({ filters: [BACKUP_FILTER] });
      return chosen?.[0] ?? null;
    },
    restore: (file, acceptOtherProgramme = false) =>
      host.invoke<RestoreResult>('workspace_restore', { token: file.token, acceptOtherProgramme }),
    async openLogFolder() {
      await host.invoke('logs_open_folder');
    },
    async exportLogs() {
      const chosen = await dialogs.save({ suggestedName: logArchiveName(), filters: [LOG_ARCHIVE_FILTER] });
      if (!chosen) return null;
      const written = await host.invoke<{ path: string }>('logs_export', { token: chosen.token });
      return written.path;
    },
  };
}
