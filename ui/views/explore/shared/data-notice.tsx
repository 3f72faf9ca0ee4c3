// The dataset summary's note that the data are simulated, as the exploration views and About show it.
import { useEffect, useState } from 'react';
import { useTranslate } from '@/i18n/language';
import { useServices } from '@/shell/services-context';
import { cn } from '@/shell/ui/cn';

/** The dataset summary's note that the data are simulated; absent while unknown or when the summary cannot be read. */
export function useDataNotice(): string | undefined {
  const { reference } = useServices();
  const [notice, setNotice] = useState<string>();
  useEffect(() => {
    let live = true;
    reference.getDatasetSummary().then(
      (summary) => {
        if (live && typeof summary?.data_notice === 'string') setNotice(summary.data_notice);
      },
      () => {},
    );
    return () => {
      live = false;
    };
  }, [reference]);
  return notice;
}

export function DataNotice({ notice, className }: { notice: unknown; className?: string }) {
  const { t } = useTranslate();
  if (typeof notice !== 'string' || notice === '') return null;
  return (
    <p data-testid="data-notice" className={cn('text-xs text-muted-foreground', className)}>
      {t(notice)}
    </p>
  );
}
