// The notice that start-up found the workspace damaged, emptied or missing recent changes: what was kept,
// and the latest automatic backup to go back to.
import { useTranslate } from '@/i18n/language';
import { readWorkspaceRecovery, type WorkspaceRecoveryKind } from '@/services/workspace-recovery';
import { useServices } from '@/shell/services-context';
import { CautionPanel } from '@/shell/status';
import { useAnswer } from '@/shell/use-answer';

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
export const BACKUP_TEXT =
  'The latest automatic backup is {file}, in the same folder; Restore backup in Settings can bring it back.';

const TITLES: Record<WorkspaceRecoveryKind, string> = {
  damaged: RECOVERY_TITLE,
  emptied: EMPTIED_TITLE,
  log_lost: LOG_LOST_TITLE,
  repaired: REPAIRED_TITLE,
};

/** Nothing unless start-up found something; `showPath` adds the full paths of the files it names. */
export function WorkspaceRecoveryNotice({
  showPath = false,
  className,
}: {
  showPath?: boolean;
  className?: string;
}) {
  const { t } = useTranslate();
  const recovery = useAnswer(useServices().host, readWorkspaceRecovery);
  if (!recovery) return null;
  const { kind, keptFile, keptPath, latestBackup } = recovery;
  const path = (text: string) => showPath && <p className="mt-1 font-mono text-xs break-all">{text}</p>;
  return (
    <CautionPanel title={t(TITLES[kind])} heading="h2" role="alert" className={className}>
      {kind === 'damaged' && <p>{t(RECOVERY_TEXT, { file: keptFile })}</p>}
      {kind === 'emptied' && <p>{t(EMPTIED_TEXT)}</p>}
      {kind === 'log_lost' && <p>{t(LOG_LOST_TEXT)}</p>}
      {kind === 'log_lost' && keptFile && <p className="mt-1">{t(LOG_KEPT_TEXT, { file: keptFile })}</p>}
      {kind === 'repaired' && <p>{t(REPAIRED_TEXT, { file: keptFile })}</p>}
      {keptFile && path(keptPath)}
      {latestBackup && <p className="mt-1">{t(BACKUP_TEXT, { file: latestBackup.file })}</p>}
      {latestBackup && path(latestBackup.path)}
    </CautionPanel>
  );
}
