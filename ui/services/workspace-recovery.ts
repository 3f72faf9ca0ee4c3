// What the host found lost or damaged in the workspace database, what it kept or offers, and the one-click
// restore of the automatic backup it offers.
import type { HostClient } from '@/host/host';

/**
 * `damaged`: unreadable, kept aside for a new one; `emptied`: removed or emptied outside Tandura;
 * `log_lost`: its write-ahead log was lost or damaged, so recent changes may be missing; `repaired`: it
 * carried triggers Tandura does not make, removed once a copy was kept; `unsound`: the full integrity check
 * run after start-up (for a large file) found damage in the workspace in use.
 */
export type WorkspaceRecoveryKind = 'damaged' | 'emptied' | 'log_lost' | 'repaired' | 'unsound';

/** The workspace as a restore replaced it, beside the workspace. */
export interface AutomaticBackup {
  file: string;
  path: string;
}

/** The newest daily copy the host keeps by itself; named to the host by `id` only. */
export interface DailyBackup {
  id: string;
  /** UTC, ISO 8601. */
  takenAt: string;
  /** Saved candidates it holds; null when the host could not count them. */
  candidates: number | null;
}

/** What the host kept (keptFile empty when nothing was), beside the workspace in its folder. */
export interface WorkspaceRecovery {
  kind: WorkspaceRecoveryKind;
  keptFile: string;
  keptPath: string;
  reason: string;
  latestBackup: AutomaticBackup | null;
  automaticBackup: DailyBackup | null;
}

export interface BackupRestored {
  id: string;
  /** The workspace as it was, kept beside the restored one. */
  keptFile: string;
  keptPath: string;
}

/** Raised again when a check after start-up finds damage. */
export const WORKSPACE_RECOVERED_EVENT = 'tandura://workspace-recovered';

const KINDS: readonly string[] = ['damaged', 'emptied', 'log_lost', 'repaired', 'unsound'];

function isBackup(value: unknown): value is AutomaticBackup {
  if (!value || typeof value !== 'object') return false;
  const { file, path } = value as Record<string, unknown>;
  return typeof file === 'string' && typeof path === 'string';
}

function asDailyBackup(value: unknown): DailyBackup | null {
  if (!value || typeof value !== 'object') return null;
  const { id, takenAt, candidates } = value as Record<string, unknown>;
  if (typeof id !== 'string' || typeof takenAt !== 'string') return null;
  return { id, takenAt, candidates: typeof candidates === 'number' ? candidates : null };
}

function asRecovery(value: unknown): WorkspaceRecovery | null {
  if (!value || typeof value !== 'object') return null;
  const { kind, keptFile, keptPath, reason, latestBackup, automaticBackup } = value as Record<
    string,
    unknown
  >;
  if (typeof keptFile !== 'string' || typeof keptPath !== 'string' || typeof reason !== 'string') return null;
  return {
    // A host that names no kind only ever kept damaged files.
    kind: typeof kind === 'string' && KINDS.includes(kind) ? (kind as WorkspaceRecoveryKind) : 'damaged',
    keptFile,
    keptPath,
    reason,
    latestBackup: isBackup(latestBackup) ? latestBackup : null,
    automaticBackup: asDailyBackup(automaticBackup),
  };
}

/**
 * The host's answer to `workspace_recovery`; null without a host, when nothing was found, or when the host
 * could not say (an older host has no such command). Asking again gives what the host knows by then.
 */
export async function readWorkspaceRecovery(host: HostClient): Promise<WorkspaceRecovery | null> {
  if (!host.available) return null;
  try {
    return asRecovery(await host.invoke<unknown>('workspace_recovery'));
  } catch {
    return null;
  }
}

/** Replaces the workspace with the daily backup `id`, once the host has checked and migrated it. */
export function restoreDailyBackup(host: HostClient, id: string): Promise<BackupRestored> {
  return host.invoke<BackupRestored>('workspace_restore_backup', { id });
}

/** Calls `onRecovery` with each recovery the host reports from now on; answers the way to stop. */
export async function listenWorkspaceRecovery(
  host: HostClient,
  onRecovery: (recovery: WorkspaceRecovery) => void,
): Promise<() => void> {
  let live = true;
  const handler = host.channel((message) => {
    const payload =
      message && typeof message === 'object' ? (message as { payload?: unknown }).payload : null;
    const recovery = asRecovery(payload);
    if (live && recovery) onRecovery(recovery);
  });
  const id = await host.invoke<number>('plugin:event|listen', {
    event: WORKSPACE_RECOVERED_EVENT,
    target: { kind: 'Any' },
    handler,
  });
  return () => {
    live = false;
    void host
      .invoke('plugin:event|unlisten', { event: WORKSPACE_RECOVERED_EVENT, eventId: id })
      .catch(() => {});
  };
}
