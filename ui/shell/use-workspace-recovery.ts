// The workspace recovery the host reports, at start-up or later, and the restore of the backup it offers.
import { useCallback, useEffect, useRef, useState } from 'react';
import {
  listenWorkspaceRecovery,
  readWorkspaceRecovery,
  restoreDailyBackup,
  type BackupRestored,
  type WorkspaceRecovery,
} from '@/services/workspace-recovery';
import { failureMessage } from '@/shell/notice';
import { useServices } from '@/shell/services-context';

export type BackupRestore =
  | { step: 'idle' }
  | { step: 'restoring' }
  | { step: 'restored'; restored: BackupRestored }
  | { step: 'failed'; message: string | null };

export interface WorkspaceRecoveryState {
  recovery: WorkspaceRecovery | null;
  restore: BackupRestore;
  /** Restores the daily backup the recovery offers; a second press while one runs does nothing. */
  restoreOffered(): Promise<void>;
}

export function useWorkspaceRecovery(): WorkspaceRecoveryState {
  const { host } = useServices();
  const [recovery, setRecovery] = useState<WorkspaceRecovery | null>(null);
  const [restore, setRestore] = useState<BackupRestore>({ step: 'idle' });
  const running = useRef(false);

  useEffect(() => {
    let live = true;
    let stop: (() => void) | undefined;
    // Either may come first; a later report is never undone by an earlier "nothing".
    const take = (found: WorkspaceRecovery | null) => {
      if (live && found) setRecovery(found);
    };
    void readWorkspaceRecovery(host).then(take);
    if (host.available) {
      listenWorkspaceRecovery(host, take).then(
        (unlisten) => {
          if (live) stop = unlisten;
          else unlisten();
        },
        () => {},
      );
    }
    return () => {
      live = false;
      stop?.();
    };
  }, [host]);

  const id = recovery?.automaticBackup?.id;
  const restoreOffered = useCallback(async () => {
    if (!id || running.current) return;
    running.current = true;
    setRestore({ step: 'restoring' });
    try {
      setRestore({ step: 'restored', restored: await restoreDailyBackup(host, id) });
    } catch (error) {
      setRestore({ step: 'failed', message: failureMessage(error) });
    } finally {
      running.current = false;
    }
  }, [host, id]);

  return { recovery, restore, restoreOffered };
}
