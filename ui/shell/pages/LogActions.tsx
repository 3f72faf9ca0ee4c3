// Settings' diagnostic log buttons: open the log folder, or save the logs as one archive.
import { useTranslate } from '@/i18n/language';
import { workspaceFiles } from '@/services/workspace-files';
import { useServices } from '@/shell/services-context';
import { Button } from '@/shell/ui/button';
import { failureNotice } from '@/shell/notice';
import { savedFileMessage, type ActionRunner } from './ActionStatus';

export function LogActions({ runner }: { runner: ActionRunner }) {
  const { t } = useTranslate();
  const files = workspaceFiles(useServices().host);

  const openFolder = () =>
    runner.run(async () => {
      try {
        await files.openLogFolder();
        return null;
      } catch (error) {
        return { notice: failureNotice('Could not open the log folder. ', error), failed: true };
      }
    });

  const exportLogs = () =>
    runner.run(() =>
      savedFileMessage(() => files.exportLogs(), 'Logs saved to {path}', 'Could not export the logs. '),
    );

  return (
    <div className="flex flex-wrap justify-end gap-2">
      <Button variant="outline" size="sm" disabled={runner.busy} onClick={() => void openFolder()}>
        {t('Open log folder')}
      </Button>
      <Button variant="outline" size="sm" disabled={runner.busy} onClick={() => void exportLogs()}>
        {t('Export logs')}
      </Button>
    </div>
  );
}
