// Settings: appearance and language, where things are stored, the model bundle, and the engine's health and restart.
import { useMemo, useRef, useState, type ReactNode } from 'react';
import { useTheme } from 'next-themes';
import { RadioGroup } from 'radix-ui';
import {
  AppWindowIcon,
  DatabaseIcon,
  FolderIcon,
  HardDriveIcon,
  LockIcon,
  PaletteIcon,
  CpuIcon,
} from 'lucide-react';
import { engineErrorText } from '@/engine/engine-error-text';
import { createProgrammeService } from '@/services/programme-service';
import { useInterfaceDensity } from '@/preferences/density';
import { useLanguage, useTranslate } from '@/i18n/language';
import { useServices } from '@/shell/services-context';
import { useViewData } from '@/shell/view-data-loader';
import { Badge } from '@/shell/ui/badge';
import { Button } from '@/shell/ui/button';
import { cn } from '@/shell/ui/cn';
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '@/shell/ui/select';
import { WorkspaceRecoveryNotice } from '@/shell/WorkspaceRecoveryNotice';
import { FailureAlert, SectionCard } from '../status';
import { ProgrammesCard } from './programmes/ProgrammesCard';
import { ActionStatus, useActionRunner } from './ActionStatus';
import { LogActions } from './LogActions';
import { EngineActionGuard, loadSettingsValues } from './settings-data';
import { WorkspaceDataActions } from './WorkspaceDataActions';

export const READY_MESSAGE = 'The final-v1 service is ready. Bundle integrity was verified during loading.';

const THEME_OPTIONS = [
  ['light', 'Light'],
  ['dark', 'Dark'],
  ['system', 'System'],
] as const;
const DENSITY_OPTIONS = [
  ['compact', 'Compact'],
  ['comfortable', 'Comfortable'],
] as const;
// Language names are shown in their own language and never translated.
const LANGUAGE_OPTIONS = [
  ['english', 'English'],
  ['indonesian', 'Bahasa Indonesia'],
] as const;

type EngineAction = 'check' | 'restart';

export function SettingsView() {
  const { t } = useTranslate();
  const { theme, setTheme } = useTheme();
  const { density, setDensity } = useInterfaceDensity();
  const { language, setLanguage } = useLanguage();

  const [refresh, setRefresh] = useState(0);
  const { engine, host } = useServices();
  const { data, error } = useViewData(() => loadSettingsValues(engine, host), [engine, host, refresh]);
  const programmes = useMemo(() => createProgrammeService(host), [host]);

  const guard = useRef(new EngineActionGuard());
  const [busy, setBusy] = useState(false);
  const [status, setStatus] = useState<string>();
  const logActions = useActionRunner();

  const runEngineAction = async (action: EngineAction) => {
    const outcome = await guard.current.run(async () => {
      setBusy(true);
      await (action === 'restart' ? engine.restart() : engine.health());
    });
    if (outcome.ok === 'skipped') return;
    if (outcome.ok) {
      setStatus(READY_MESSAGE);
      setRefresh((count) => count + 1);
    } else {
      setStatus(engineErrorText(outcome.error));
    }
    setBusy(false);
  };

  const unavailable = t('Unavailable');
  return (
    <div className="@container mx-auto flex w-full max-w-[1208px] flex-col gap-4">
      <WorkspaceRecoveryNotice showPath />
      <div className="grid items-start gap-4 @[75rem]:grid-cols-2">
        <div className="flex flex-col gap-4">
          <SettingsCard icon={<PaletteIcon />} title={t('Appearance')}>
            <SettingRow label={t('Theme')}>
              <Segmented
                label={t('Theme')}
                value={theme ?? 'light'}
                options={THEME_OPTIONS}
                onChange={setTheme}
              />
            </SettingRow>
            <SettingRow
              label={t('Interface density')}
              description={t(
                'Compact fits more content; Comfortable adds space to menus, cards, and table rows.',
              )}
            >
              <Segmented
                label={t('Interface density')}
                value={density}
                options={DENSITY_OPTIONS}
                onChange={setDensity}
              />
            </SettingRow>
          </SettingsCard>

          <SettingsCard icon={<HardDriveIcon />} title={t('Data and Storage')}>
            <SettingRow label={t('Database')}>{t('SQLite - local')}</SettingRow>
            <SettingRow label={t('Storage location')}>
              {data ? <Mono>{data.storageLocation}</Mono> : unavailable}
            </SettingRow>
            <SettingRow label={t('Database size')}>{t('Not measured')}</SettingRow>
            <WorkspaceDataActions onRestored={() => setRefresh((count) => count + 1)} />
          </SettingsCard>

          {/* A switch starts the page again, so the start-up gate loads the new programme's data. */}
          {host.available && (
            <ProgrammesCard programmes={programmes} onSwitched={() => window.location.reload()} />
          )}
        </div>

        <div className="flex flex-col gap-4">
          <SettingsCard icon={<CpuIcon />} title={t('Inference Engine')}>
            <SettingRow label={t('Model bundle location')} stacked>
              <div className="flex flex-col items-start gap-2">
                <div className="w-full rounded-md border border-border bg-secondary/50 px-2.5 py-1.5 font-mono text-xs break-all">
                  {data ? data.bundleLocation : unavailable}
                </div>
                <Button
                  variant="outline"
                  size="sm"
                  disabled={busy}
                  onClick={() => void runEngineAction('check')}
                >
                  <FolderIcon aria-hidden />
                  {t('Check')}
                </Button>
              </div>
            </SettingRow>
            <SettingRow label={t('Model bundle version')}>
              {data ? <Mono>{data.metadata.bundle_version}</Mono> : unavailable}
            </SettingRow>
            <SettingRow label={t('Bundle integrity status')}>
              <Badge variant={data ? 'secondary' : 'outline'}>
                {data ? t('Verified by final-v1 loader') : t('Not checked')}
              </Badge>
            </SettingRow>
            <SettingRow label={t('Local inference availability')}>
              <span className="inline-flex items-center gap-1.5">
                <span
                  aria-hidden
                  className={cn(
                    'size-2 rounded-full',
                    data ? 'bg-[#4D9E5C]' : 'border border-muted-foreground/60 bg-muted',
                  )}
                />
                {data ? t('Available - offline') : unavailable}
              </span>
            </SettingRow>
            <SettingRow label={t('Predictive ranking')}>
              <span className="inline-flex flex-wrap items-center justify-end gap-1.5">
                <LockIcon aria-hidden className="size-3.5 text-muted-foreground" />
                {data ? t('Enabled for eligible represented parents') : unavailable}
                <Badge variant="outline">{t('Locked')}</Badge>
              </span>
            </SettingRow>
            <div className="flex flex-col gap-2 border-t border-border pt-3">
              <div className="flex flex-wrap gap-2">
                <Button
                  variant="outline"
                  size="sm"
                  disabled={busy}
                  onClick={() => void runEngineAction('check')}
                >
                  <DatabaseIcon aria-hidden />
                  {busy ? t('Checking...') : t('Test inference connection')}
                </Button>
                <Button
                  variant="outline"
                  size="sm"
                  disabled={busy}
                  onClick={() => void runEngineAction('restart')}
                >
                  {t('Restart local analysis')}
                </Button>
              </div>
              <p role="status" aria-live="polite" className="text-sm text-muted-foreground empty:hidden">
                {status ? t(status) : ''}
              </p>
              {error !== undefined && <FailureAlert text={error} />}
            </div>
          </SettingsCard>

          <SettingsCard icon={<AppWindowIcon />} title={t('Application')}>
            <SettingRow label={t('Language preference')}>
              <Select
                value={language}
                onValueChange={(value) => {
                  if (LANGUAGE_OPTIONS.some(([known]) => known === value)) setLanguage(value);
                }}
              >
                <SelectTrigger aria-label={t('Language preference')} className="min-w-[170px]">
                  <SelectValue />
                </SelectTrigger>
                <SelectContent>
                  {LANGUAGE_OPTIONS.map(([value, label]) => (
                    <SelectItem key={value} value={value}>
                      {label}
                    </SelectItem>
                  ))}
                </SelectContent>
              </Select>
            </SettingRow>
            <SettingRow label={t('Application version')}>{data ? data.version : unavailable}</SettingRow>
            <SettingRow label={t('Diagnostic logs')}>
              <LogActions runner={logActions} />
            </SettingRow>
            <ActionStatus message={logActions.message} />
          </SettingsCard>
        </div>
      </div>
      <p className="text-sm text-muted-foreground">
        {t('Settings are stored locally. No account or network connection is required.')}
      </p>
    </div>
  );
}

/** Setting rows lay themselves out by the card's width. */
function SettingsCard({ icon, title, children }: { icon: ReactNode; title: string; children: ReactNode }) {
  return (
    <SectionCard icon={icon} title={title} className="@container/card" contentClassName="flex flex-col">
      {children}
    </SectionCard>
  );
}

function SettingRow({
  label,
  description,
  stacked = false,
  children,
}: {
  label: string;
  description?: string;
  stacked?: boolean;
  children: ReactNode;
}) {
  return (
    <div
      className={cn(
        'flex min-h-(--tnd-setting-row-height) flex-col justify-center gap-2 border-t border-border py-(--tnd-setting-row-padding) text-sm first:border-t-0',
        !stacked && '@[28rem]/card:flex-row @[28rem]/card:items-center @[28rem]/card:justify-between',
      )}
    >
      <div className="min-w-0">
        <div className="font-medium">{label}</div>
        {description && <p className="max-w-[260px] text-xs text-muted-foreground">{description}</p>}
      </div>
      <div className={cn('min-w-0', !stacked && '@[28rem]/card:text-right')}>{children}</div>
    </div>
  );
}

function Segmented<V extends string>({
  label,
  value,
  options,
  onChange,
}: {
  label: string;
  value: string;
  options: readonly (readonly [V, string])[];
  onChange: (value: V) => void;
}) {
  const { t } = useTranslate();
  return (
    <RadioGroup.Root
      aria-label={label}
      value={value}
      onValueChange={(next) => onChange(next as V)}
      orientation="horizontal"
      className="inline-flex rounded-md border border-border bg-card p-0.5"
    >
      {options.map(([option, optionLabel]) => (
        <RadioGroup.Item
          key={option}
          value={option}
          className="h-7 min-w-[58px] rounded-[5px] px-2.5 text-sm text-muted-foreground outline-none focus-visible:ring-[3px] focus-visible:ring-ring/50 data-[state=checked]:bg-nav-active data-[state=checked]:font-medium data-[state=checked]:text-nav-label-active"
        >
          {t(optionLabel)}
        </RadioGroup.Item>
      ))}
    </RadioGroup.Root>
  );
}

function Mono({ children }: { children: ReactNode }) {
  return <span className="font-mono text-xs break-all">{children}</span>;
}
