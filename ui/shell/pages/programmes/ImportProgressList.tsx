// The import's stages as they run: those done, the one running with its bar, and those still to come.
import { useTranslate } from '@/i18n/language';
import type { ImportProgress } from '@/services/programme-service';
import { IMPORT_STAGES, STAGE_LABELS } from './import-stages';

/** One row per stage: those done, the one running with its bar, and those still to come. */
export function ImportProgressList({ progress }: { progress: ImportProgress[] }) {
  const { t } = useTranslate();
  const latest = new Map<string, ImportProgress>();
  for (const event of progress) latest.set(event.stage, event);
  const current = progress.at(-1);
  return (
    <ol aria-label={t('Import progress')} className="flex flex-col gap-2">
      {IMPORT_STAGES.filter((stage) => stage !== 'read_map' || latest.has(stage)).map((stage) => {
        const seen = latest.get(stage);
        const active = current?.stage === stage;
        const finished = seen !== undefined && !active;
        const fraction = seen && seen.total > 0 ? Math.min(1, seen.done / seen.total) : 0;
        return (
          <li key={stage} data-stage={stage} className="flex flex-col gap-1 text-sm">
            <div className="flex items-center justify-between gap-2">
              <span className={finished || active ? 'text-foreground' : 'text-muted-foreground'}>
                {t(STAGE_LABELS[stage])}
                {active && current?.subject ? ` · ${current.subject}` : ''}
              </span>
              <span className="text-xs text-muted-foreground">
                {finished ? t('Done') : active ? `${Math.round(fraction * 100)} %` : ''}
              </span>
            </div>
            {active && (
              <div
                role="progressbar"
                aria-label={t(STAGE_LABELS[stage])}
                aria-valuemin={0}
                aria-valuemax={100}
                aria-valuenow={Math.round(fraction * 100)}
                className="h-1.5 w-full overflow-hidden rounded-full bg-muted"
              >
                <div
                  className="h-full bg-primary transition-[width]"
                  style={{ width: `${fraction * 100}%` }}
                />
              </div>
            )}
          </li>
        );
      })}
    </ol>
  );
}
