// Settings' four cards: appearance, data and storage, the inference engine, and the application.
import { useTheme } from 'next-themes';
import { AppWindowIcon, DatabaseIcon, FolderIcon, HardDriveIcon, PaletteIcon, CpuIcon } from 'lucide-react';
import { useInterfaceDensity } from '@/preferences/density';
import { useLanguage, useTranslate } from '@/i18n/language';
import { formatCount, formatMegabytes } from '@/i18n/format';
import { FailureAlert } from '@/shell/status';
import { useActiveProgramme } from '@/shell/use-active-programme';
import { RANKING_SUPPORT, rankingSupport } from '@/shell/validation-figures';
import { Badge } from '@/shell/ui/badge';
import { Button } from '@/shell/ui/button';
import { cn } from '@/shell/ui/cn';
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '@/shell/ui/select';
import { ActionStatus, useActionRunner } from './ActionStatus';
import { LogActions } from './LogActions';
import type { SettingsValues } from './settings-data';
import { Mono, Segmented, SettingRow, SettingsCard } from './SettingParts';
import type { EngineAction } from './use-engine-actions';
import { WorkspaceDataActions } from './WorkspaceDataActions';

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

export function AppearanceCard() {
  const { t } = useTranslate();
  const { theme, setTheme } = useTheme();
  const { density, setDensity } = useInterfaceDensity();
  return (
    <SettingsCard icon={<PaletteIcon />} title={t('Appearance')}>
      <SettingRow label={t('Theme')}>
        <Segmented label={t('Theme')} value={theme ?? 'light'} options={THEME_OPTIONS} onChange={setTheme} />
      </SettingRow>
      <SettingRow
        label={t('Interface density')}
        description={t('Compact fits more content; Comfortable adds space to menus, cards, and table rows.')}
      >
        <Segmented
          label={t('Interface density')}
          value={density}
          options={DENSITY_OPTIONS}
          onChange={setDensity}
        />
      </SettingRow>
    </SettingsCard>
  );
}

export function StorageCard({
  data,
  onRestored,
}: {
  data: SettingsValues | undefined;
  onRestored: () => void;
}) {
  const { t, locale } = useTranslate();
  const programme = useActiveProgramme();
  const unavailable = t('Unavailable');
  return (
    <SettingsCard icon={<HardDriveIcon />} title={t('Data and Storage')}>
      <SettingRow label={t('Database')}>{t('SQLite - local')}</SettingRow>
      <SettingRow label={t('Storage location')}>
        {data ? <Mono>{data.storageLocation}</Mono> : unavailable}
      </SettingRow>
      <SettingRow label={t('Database size')}>
        {typeof programme?.database_bytes === 'number'
          ? t('{size} MB (reference data)', { size: formatMegabytes(programme.database_bytes, locale) })
          : unavailable}
      </SettingRow>
      <WorkspaceDataActions onRestored={onRestored} />
    </SettingsCard>
  );
}

interface EngineCardProps {
  data: SettingsValues | undefined;
  error: string | undefined;
  busy: boolean;
  status: string | undefined;
  onAction: (action: EngineAction) => void;
}

export function EngineCard({ data, error, busy, status, onAction }: EngineCardProps) {
  const { t, locale } = useTranslate();
  const support = data && rankingSupport(data.metadata);
  const unavailable = t('Unavailable');
  return (
    <SettingsCard icon={<CpuIcon />} title={t('Local analysis')}>
      <SettingRow label={t('Model files location')} stacked>
        <div className="flex flex-col items-start gap-2">
          <div className="w-full rounded-md border border-border bg-secondary/50 px-2.5 py-1.5 font-mono text-xs break-all">
            {data ? data.bundleLocation : unavailable}
          </div>
          <Button variant="outline" size="sm" disabled={busy} onClick={() => onAction('check')}>
            <FolderIcon aria-hidden />
            {t('Check')}
          </Button>
        </div>
      </SettingRow>
      <SettingRow label={t('Model version')}>
        {data ? <Mono>{data.metadata.bundle_version}</Mono> : unavailable}
      </SettingRow>
      <SettingRow label={t('Model files')}>
        <Badge variant={data ? 'secondary' : 'outline'}>
          {data ? t('Checked when loaded') : t('Not checked')}
        </Badge>
      </SettingRow>
      <SettingRow label={t('On this computer')}>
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
        {support
          ? t(RANKING_SUPPORT, {
              supported: formatCount(support.supported, locale),
              total: formatCount(support.total, locale),
            })
          : unavailable}
      </SettingRow>
      <div className="flex flex-col gap-2 border-t border-border pt-3">
        <div className="flex flex-wrap gap-2">
          <Button variant="outline" size="sm" disabled={busy} onClick={() => onAction('check')}>
            <DatabaseIcon aria-hidden />
            {busy ? t('Checking...') : t('Check the analysis service')}
          </Button>
          <Button variant="outline" size="sm" disabled={busy} onClick={() => onAction('restart')}>
            {t('Restart local analysis')}
          </Button>
        </div>
        <p role="status" aria-live="polite" className="text-sm text-muted-foreground empty:hidden">
          {status ? t(status) : ''}
        </p>
        {error !== undefined && <FailureAlert text={error} />}
      </div>
    </SettingsCard>
  );
}

export function ApplicationCard({ data }: { data: SettingsValues | undefined }) {
  const { t } = useTranslate();
  const { language, setLanguage } = useLanguage();
  const logActions = useActionRunner();
  const unavailable = t('Unavailable');
  return (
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
  );
}
