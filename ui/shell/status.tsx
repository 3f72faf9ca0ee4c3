// Small presentational parts every view shares: status dots and availability, detail rows, section captions and
// the cards they head, the caution panel and list, the loading and failure lines, the missing-value dash.
import type { ComponentProps, ReactNode } from 'react';
import { TriangleAlertIcon } from 'lucide-react';
import { useTranslate } from '@/i18n/language';
import { VIEW_LOAD_ERROR_TEXT } from './view-data-loader';
import { MISSING_VALUE } from '@/i18n/format';
import { Card, CardContent, CardHeader, CardTitle } from './ui/card';
import { cn } from './ui/cn';

export { MISSING_VALUE };

/** A filled 7 px primary dot for available/yes/done, a hollow bordered dot for no/unavailable. */
export function StatusDot({
  available,
  label,
  className,
}: {
  available: boolean;
  /** Given where the dot stands alone and must be announced; otherwise the dot is decoration. */
  label?: string;
  className?: string;
}) {
  return (
    <span
      role={label ? 'img' : undefined}
      aria-label={label}
      aria-hidden={label ? undefined : true}
      data-available={available}
      className={cn(
        'inline-block size-[7px] shrink-0 rounded-full',
        available ? 'bg-primary' : 'border border-muted-foreground/60 bg-transparent',
        className,
      )}
    />
  );
}

/** The dot with "Available" or "Not available". */
export function Availability({ available }: { available: boolean }) {
  const { t } = useTranslate();
  return (
    <span className="inline-flex items-center gap-1.5">
      <StatusDot available={available} />
      {available ? t('Available') : t('Not available')}
    </span>
  );
}

/**
 * One label and value of a detail list (`<dl>`); the label keeps its width and the value wraps. The class names
 * adjust spacing and the value's weight where a panel is denser.
 */
export function DetailRow({
  label,
  className,
  valueClassName,
  children,
}: {
  label: string;
  className?: string;
  valueClassName?: string;
  children: ReactNode;
}) {
  return (
    <div className={cn('flex items-start justify-between gap-4 py-2', className)}>
      <dt className="shrink-0 text-muted-foreground">{label}</dt>
      <dd className={cn('text-right font-medium', valueClassName)}>{children}</dd>
    </div>
  );
}

/** Small uppercase muted caption heading a section inside a card. */
export function SectionCaption({
  as: Tag = 'h2',
  className,
  ...props
}: ComponentProps<'h2'> & { as?: 'h2' | 'h3' | 'p' }) {
  return <Tag className={cn('section-caption', className)} {...props} />;
}

/** A card headed by a section caption, after an icon if given; `caution` tints it for limitations and warnings. */
export function SectionCard({
  title,
  icon,
  caution = false,
  className,
  contentClassName,
  children,
}: {
  title: string;
  icon?: ReactNode;
  caution?: boolean;
  className?: string;
  contentClassName?: string;
  children: ReactNode;
}) {
  return (
    <Card className={cn(caution && 'border-caution-border bg-caution-bg', className)}>
      <CardHeader>
        <CardTitle>
          <SectionCaption
            className={cn(
              caution && 'text-caution',
              icon !== undefined && 'flex items-center gap-2 [&_svg]:size-3.5',
            )}
          >
            {icon !== undefined && (
              <span aria-hidden className="inline-flex">
                {icon}
              </span>
            )}
            {title}
          </SectionCaption>
        </CardTitle>
      </CardHeader>
      <CardContent className={contentClassName}>{children}</CardContent>
    </Card>
  );
}

/** The amber panel for limitations and warnings: a titled section under a warning sign. */
export function CautionPanel({
  title,
  heading: Heading = 'h3',
  role,
  className,
  children,
}: {
  /** Already translated; it also names the section. */
  title: string;
  heading?: 'h2' | 'h3';
  role?: 'alert';
  className?: string;
  children: ReactNode;
}) {
  return (
    <section
      role={role}
      aria-label={title}
      className={cn(
        'rounded-xl border border-caution-border bg-caution-bg p-4 text-sm text-caution',
        className,
      )}
    >
      <Heading className="mb-2 flex items-center gap-2 font-semibold">
        <TriangleAlertIcon className="size-4" aria-hidden />
        {title}
      </Heading>
      {children}
    </section>
  );
}

/** Limitations as a list under amber dots; the texts are catalogue keys. */
export function CautionList({ texts }: { texts: readonly string[] }) {
  const { t } = useTranslate();
  return (
    <ul className="flex flex-col gap-2 text-sm">
      {texts.map((text) => (
        <li key={text} className="flex gap-2">
          <span aria-hidden className="mt-[7px] size-1.5 shrink-0 rounded-full bg-caution" />
          <span>{t(text)}</span>
        </li>
      ))}
    </ul>
  );
}

/** A loading text (a catalogue key), announced politely. */
export function LoadingLine({ text, className }: { text: string; className?: string }) {
  const { t } = useTranslate();
  return (
    <p role="status" aria-live="polite" className={cn('text-sm text-muted-foreground', className)}>
      {t(text)}
    </p>
  );
}

/** A failure text (a catalogue key, or `children` already in the reader's language) in the destructive colour,
 * announced as an alert. */
export function FailureAlert({
  text = VIEW_LOAD_ERROR_TEXT,
  className,
  children,
}: {
  text?: string;
  className?: string;
  children?: ReactNode;
}) {
  const { t } = useTranslate();
  return (
    <p role="alert" className={cn('text-sm text-destructive', className)}>
      {children ?? t(text)}
    </p>
  );
}
