// What the host found lost or damaged in the workspace database at start-up, and what it kept or offers.
import type { HostClient } from '@/host/host';

/**
 * `damaged`: unreadable, kept aside for a new one; `emptied`: removed or emptied outside Tandura;
 * `log_lost`: its write-ahead log was lost or damaged, so recent changes may be missing; `repaired`: it
 * carried triggers Tandura does not make, removed once a copy was kept.
 */
export type WorkspaceRecoveryKind = 'damaged' | 'emptied' | 'log_lost' | 'repaired';

/** A copy the host made by itself (the workspace as a restore replaced it), beside the workspace. */
export interface AutomaticBackup {
  file: string;
  path: string;
}

/** What the host kept (keptFile empty when nothing was), beside the workspace in its folder. */
export interface WorkspaceRecovery {
  kind: WorkspaceRecoveryKind;
  keptFile: string;
  keptPath: string;
  reason: string;
  latestBackup: AutomaticBackup | null;
}

const KINDS: readonly string[] = ['damaged', 'emptied', 'log_lost', 'repaired'];

function isBackup(value: unknown): value is AutomaticBackup {
  if (!value || typeof value !== 'object') return false;
  const { file, path } = value as Record<string, unknown>;
  return typeof file === 'string' && typeof path === 'string';
}

function asRecovery(value: unknown): WorkspaceRecovery | null {
  if (!value || typeof value !== 'object') return null;
  const { kind, keptFile, keptPath, reason, latestBackup } = value as Record<string, unknown>;
  if (typeof keptFile !== 'string' || typeof keptPath !== 'string' || typeof reason !== 'string') return null;
  return {
    // A host that names no kind only ever kept damaged files.
    kind: typeof kind === 'string' && KINDS.includes(kind) ? (kind as WorkspaceRecoveryKind) : 'damaged',
    keptFile,
    keptPath,
    reason,
    latestBackup: isBackup(latestBackup) ? latestBackup : null,
  };
}

/**
 * The host's answer to `workspace_recovery`; null without a host, when nothing was found, or when the host
 * could not say (an older host has no such command). Asking again is cheap and always gives the same.
 */
export async function readWorkspaceRecovery(host: HostClient): Promise<WorkspaceRecovery | null> {
  if (!host.available) return null;
  try {
    return asRecovery(await host.invoke<unknown>('workspace_recovery'));
  } catch {
    return null;
  }
}
