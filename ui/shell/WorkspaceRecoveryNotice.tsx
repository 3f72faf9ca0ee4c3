// The notice that the host found the workspace damaged, emptied or missing recent changes: what was kept,
// and the latest automatic backup to go back to, restored with one press.
import { ArchiveRestoreIcon } from 'lucide-react';
import { useTranslate } from '@/i18n/language';
import { useFormat } from '@/i18n/use-format';
import type { DailyBackup, WorkspaceRecoveryKind } from '@/services/workspace-recovery';
import { CautionPanel } from '@/shell/status';
import { Button } from '@/shell/ui/button';
import { useWorkspaceRecovery, type BackupRestore } from '@/shell/use-workspace-recovery';

export const RECOVERY_TITLE = 'Workspace database replaced';
export const RECOVERY_TEXT =
  'The saved workspace could not be read, so Tandura started a new, empty one. The damaged file was kept unchanged as {file} in the same folder.';
export const EMPTIED_TITLE = 'Workspace found empty';
export const EMPTIED_TEXT =
  'The saved workspace was removed or emptied outside Tandura since it was last used, so it starts empty.';
export const LOG_LOST_TITLE = 'Recent changes may be missing';
export const LOG_LOST_TEXT =
  "The workspace's write-ahead log was lost or damaged outside Tandura, so changes saved shortly before Tandura last stopped may be missing.";
export const LOG_KEPT_TEXT = 'The damaged log was kept unchanged as {file} in the same folder.';
export const REPAIRED_TITLE = 'Workspace repaired';
export const REPAIRED_TEXT =
  'The saved workspace carried automatic actions (triggers) that Tandura does not make, which could change or delete saved work on every save; they were removed. The workspace as it was is kept unchanged as {file} in the same folder.';
export const UNSOUND_TITLE = 'Workspace damaged';
export const UNSOUND_TEXT =
  'A full check of the workspace in use found damage ({reason}). Saved work may be missing or wrong; go back to a backup.';
export const BACKUP_TEXT =
  'The latest automatic backup is {file}, in the same folder; Restore backup in Settings can bring it back.';
export const DAILY_BACKUP_TEXT =
  'The latest automatic backup was taken on {time} and holds {count} saved candidates.';
export const DAILY_BACKUP_UNCOUNTED_TEXT = 'The latest automatic backup was taken on {time}.';
export const RESTORE_DAILY_LABEL = 'Restore this backup';
export const RESTORING_DAILY_TEXT = 'Restoring the backup…';
export const RESTORED_DAILY_TEXT =
  'The backup was restored. The workspace as it was is kept as {file} in the same folder.';
export const RESTORE_DAILY_FAILED_TEXT = 'The backup was not restored: {reason}';

const TITLES: Record<WorkspaceRecoveryKind, string> = {
  damaged: RECOVERY_TITLE,
  emptied: EMPTIED_TITLE,
  log_lost: LOG_LOST_TITLE,
  repaired: REPAIRED_TITLE,
  unsound: UNSOUND_TITLE,
};

/** The daily backup, when one is offered, with the press that restores it and what came of it. */
function DailyBackupOffer({
  backup,
  restore,
  onRestore,
}: {
  backup: DailyBackup;
  restore: BackupRestore;
  onRestore: () => void;
}) {
  const { t } = useTranslate();
  const format = useFormat();
  const time = format.dateTime(backup.takenAt);
  return (
    <div className="mt-2 flex flex-col items-start gap-2">
      <p>
        {backup.candidates === null
          ? t(DAILY_BACKUP_UNCOUNTED_TEXT, { time })
          : t(DAILY_BACKUP_TEXT, { time, count: format.count(backup.candidates) })}
      </p>
      {restore.step !== 'restored' && (
        <Button variant="outline" size="sm" disabled={restore.step === 'restoring'} onClick={onRestore}>
          <ArchiveRestoreIcon aria-hidden />
          {t(RESTORE_DAILY_LABEL)}
        </Button>
      )}
      {restore.step === 'restoring' && <p role="status">{t(RESTORING_DAILY_TEXT)}</p>}
      {restore.step === 'restored' && (
        <p role="status">{t(RESTORED_DAILY_TEXT, { file: restore.restored.keptFile })}</p>
      )}
      {restore.step === 'failed' && (
        <p className="text-destructive">
          {t(RESTORE_DAILY_FAILED_TEXT, { reason: restore.message ?? t('Unknown error.') })}
        </p>
      )}
    </div>
  );
}

/** Nothing unless start-up found something; `showPath` adds the full paths of the files it names. */
export function WorkspaceRecoveryNotice({
  showPath = false,
  className,
}: {
  showPath?: boolean;
  className?: string;
}) {
  const { t } = useTranslate();
  const { recovery, restore, restoreOffered } = useWorkspaceRecovery();
  if (!recovery) return null;
  const { kind, keptFile, keptPath, reason, latestBackup, automaticBackup } = recovery;
  const path = (text: string) => showPath && <p className="mt-1 font-mono text-xs break-all">{text}</p>;
  return (
    <CautionPanel title={t(TITLES[kind])} heading="h2" role="alert" className={className}>
      {kind === 'damaged' && <p>{t(RECOVERY_TEXT, { file: keptFile })}</p>}
      {kind === 'emptied' && <p>{t(EMPTIED_TEXT)}</p>}
      {kind === 'log_lost' && <p>{t(LOG_LOST_TEXT)}</p>}
      {kind === 'log_lost' && keptFile && <p className="mt-1">{t(LOG_KEPT_TEXT, { file: keptFile })}</p>}
      {kind === 'repaired' && <p>{t(REPAIRED_TEXT, { file: keptFile })}</p>}
      {kind === 'unsound' && <p>{t(UNSOUND_TEXT, { reason })}</p>}
      {keptFile && path(keptPath)}
      {automaticBackup ? (
        <DailyBackupOffer
          backup={automaticBackup}
          restore={restore}
          onRestore={() => void restoreOffered()}
        />
      ) : (
        latestBackup && <p className="mt-1">{t(BACKUP_TEXT, { file: latestBackup.file })}</p>
      )}
      {!automaticBackup && latestBackup && path(latestBackup.path)}
    </CautionPanel>
  );
}
