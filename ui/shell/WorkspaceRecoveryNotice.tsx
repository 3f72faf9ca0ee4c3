// The notice that start-up found the workspace damaged, kept it aside unchanged and began a new one.
import { useTranslate } from '@/i18n/language';
import { readWorkspaceRecovery } from '@/services/workspace-recovery';
import { useServices } from '@/shell/services-context';
import { CautionPanel } from '@/shell/status';
import { useAnswer } from '@/shell/use-answer';

export const RECOVERY_TITLE = 'Workspace database replaced';
export const RECOVERY_TEXT =
  'The saved workspace could not be read, so Tandura started a new, empty one. The damaged file was kept unchanged as {file} in the same folder.';

/** Nothing unless the host kept a damaged workspace aside; `showPath` adds the kept file's full path. */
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
  return (
    <CautionPanel title={t(RECOVERY_TITLE)} heading="h2" role="alert" className={className}>
      <p>{t(RECOVERY_TEXT, { file: recovery.keptFile })}</p>
      {showPath && <p className="mt-1 font-mono text-xs break-all">{recovery.keptPath}</p>}
    </CautionPanel>
  );
}
