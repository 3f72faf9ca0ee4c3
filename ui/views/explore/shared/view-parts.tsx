// Small pieces the exploration views, Settings and About share: load states, availability dots, captions, the data notice.
import { useEffect, useState, type ReactNode } from 'react';
import { useTranslate } from '@/i18n/language';
import { useServices } from '@/shell/services-context';
import { cn } from '@/shell/ui/cn';

export const LOAD_FAILURE_TEXT = 'Local Tandura data or services could not be loaded.';

export function LoadingLine({ text, className }: { text: string; className?: string }) {
  const { t } = useTranslate();
  return (
    <p role="status" aria-live="polite" className={cn('text-sm text-muted-foreground', className)}>
      {t(text)}
    </p>
  );
}

export function FailureAlert({ text = LOAD_FAILURE_TEXT, className }: { text?: string; className?: string }) {
  const { t } = useTranslate();
  return (
    <p role="alert" className={cn('text-sm text-destructive', className)}>
      {t(text)}
    </p>
  );
}

/** Filled primary dot for yes/available, hollow ring for no/unavailable. */
export function AvailabilityDot({
  available,
  label,
  className,
}: {
  available: boolean;
  label?: string;
  className?: string;
}) {
  return (
    <span
      role={label ? 'img' : undefined}
      aria-label={label}
      aria-hidden={label ? undefined : true}
      className={cn(
        'inline-block size-[7px] shrink-0 rounded-full',
        available ? 'bg-primary' : 'border border-muted-foreground/60 bg-transparent',
        className,
      )}
    />
  );
}

export function SectionCaption({
  children,
  className,
  as: Tag = 'h2',
  id,
}: {
  children: ReactNode;
  className?: string;
  as?: 'h2' | 'h3' | 'p';
  id?: string;
}) {
  return (
    <Tag id={id} className={cn('section-caption', className)}>
      {children}
    </Tag>
  );
}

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
