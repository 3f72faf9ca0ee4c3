// Settings: appearance and language, where things are stored, the model bundle, and the engine's health and restart.
import { useMemo, useState } from 'react';
import { createProgrammeService } from '@/services/programme-service';
import { useTranslate } from '@/i18n/language';
import { useServices } from '@/shell/services-context';
import { useViewData } from '@/shell/view-data-loader';
import { WorkspaceRecoveryNotice } from '@/shell/WorkspaceRecoveryNotice';
import { ProgrammesCard } from './programmes/ProgrammesCard';
import { loadSettingsValues } from './settings-data';
import { AppearanceCard, ApplicationCard, EngineCard, StorageCard } from './SettingsCards';
import { useEngineActions } from './use-engine-actions';

export { READY_MESSAGE } from './use-engine-actions';

export function SettingsView() {
  const { t } = useTranslate();
  const [refresh, setRefresh] = useState(0);
  const { engine, host } = useServices();
  const { data, error } = useViewData(() => loadSettingsValues(engine, host), [engine, host, refresh]);
  const programmes = useMemo(() => createProgrammeService(host), [host]);
  const reload = () => setRefresh((count) => count + 1);
  const { busy, status, runEngineAction } = useEngineActions(engine, reload);

  return (
    <div className="@container mx-auto flex w-full max-w-[1208px] flex-col gap-4">
      <WorkspaceRecoveryNotice showPath />
      <div className="grid items-start gap-4 @[75rem]:grid-cols-2">
        <div className="flex flex-col gap-4">
          <AppearanceCard />
          <StorageCard data={data} onRestored={reload} />
          {/* A switch starts the page again, so the start-up gate loads the new programme's data. */}
          {host.available && (
            <ProgrammesCard programmes={programmes} onSwitched={() => window.location.reload()} />
          )}
        </div>
        <div className="flex flex-col gap-4">
          <EngineCard
            data={data}
            error={error}
            busy={busy}
            status={status}
            onAction={(action) => void runEngineAction(action)}
          />
          <ApplicationCard data={data} />
        </div>
      </div>
      <p className="text-sm text-muted-foreground">
        {t('Settings are stored locally. No account or network connection is required.')}
      </p>
    </div>
  );
}
