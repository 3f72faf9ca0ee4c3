// The notice that start-up found the workspace damaged, kept it aside unchanged and began a new one.
import { useEffect, useState } from 'react';
import { TriangleAlertIcon } from 'lucide-react';
import { useTranslate } from '@/i18n/language';
import { readWorkspaceRecovery, type WorkspaceRecovery } from '@/services/workspace-recovery';
import { useServices } from '@/shell/services-context';
import { cn } from '@/shell/ui/cn';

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
  const { host } = useServices();
  const [recovery, setRecovery] = useState<WorkspaceRecovery | null>(null);
  useEffect(() => {
    let live = true;
    void readWorkspaceRecovery(host).then((answer) => {
      if (live) setRecovery(answer);
    });
    return () => {
      live = false;
    };
  }, [host]);
  if (!recovery) return null;
  return (
    <section
      role="alert"
      aria-label={t(RECOVERY_TITLE)}
      className={cn(
        'rounded-xl border border-caution-border bg-caution-bg p-4 text-sm text-caution',
        className,
      )}
    >
      <h2 className="mb-1 flex items-center gap-2 font-semibold">
        <TriangleAlertIcon className="size-4" aria-hidden />
        {t(RECOVERY_TITLE)}
      </h2>
      <p>{t(RECOVERY_TEXT, { file: recovery.keptFile })}</p>
      {showPath && <p className="mt-1 font-mono text-xs break-all">{recovery.keptPath}</p>}
    </section>
  );
}
