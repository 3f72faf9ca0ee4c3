// Whether the host found the workspace database damaged at start-up and kept it aside for a new one.
import type { HostClient } from '@/host/host';

/** The damaged file the host kept, beside the new workspace in the configuration folder. */
export interface WorkspaceRecovery {
  keptFile: string;
  keptPath: string;
  reason: string;
}

function isRecovery(value: unknown): value is WorkspaceRecovery {
  if (!value || typeof value !== 'object') return false;
  const { keptFile, keptPath, reason } = value as Record<string, unknown>;
  return typeof keptFile === 'string' && typeof keptPath === 'string' && typeof reason === 'string';
}

/**
 * The host's answer to `workspace_recovery`; null without a host, when nothing was kept aside, or when the
 * host could not say (an older host has no such command). Asking again is cheap and always gives the same.
 */
export async function readWorkspaceRecovery(host: HostClient): Promise<WorkspaceRecovery | null> {
  if (!host.available) return null;
  try {
    const answer = await host.invoke<unknown>('workspace_recovery');
    return isRecovery(answer) ? answer : null;
  } catch {
    return null;
  }
}
