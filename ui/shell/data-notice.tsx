// The dataset summary's note that the data are simulated, as the exploration views and About show it.
import { useTranslate } from '@/i18n/language';
import type { ReferenceService } from '@/services/reference-types';
import { useServices } from '@/shell/services-context';
import { useAnswer } from '@/shell/use-answer';
import { cn } from '@/shell/ui/cn';

function readDataNotice(reference: ReferenceService): Promise<string | undefined> {
  return reference
    .getDatasetSummary()
    .then((summary) => (typeof summary?.data_notice === 'string' ? summary.data_notice : undefined));
}

/** The dataset summary's note that the data are simulated; absent while unknown or when the summary cannot be read. */
export function useDataNotice(): string | undefined {
  return useAnswer(useServices().reference, readDataNotice);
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
