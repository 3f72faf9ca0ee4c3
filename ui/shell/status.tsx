// Small presentational helpers every view shares: status dots, loading/error texts, missing values, numbers.
import type { ComponentProps, ReactNode } from 'react';
import { cn } from './ui/cn';

export const MISSING_VALUE = '—';

/** A filled 7 px primary dot for available/yes/done, a hollow bordered dot for no/unavailable. */
export function StatusDot({ available, className }: { available: boolean; className?: string }) {
  return (
    <span
      aria-hidden
      data-available={available}
      className={cn(
        'inline-block size-[7px] shrink-0 rounded-full',
        available ? 'bg-primary' : 'border border-muted-foreground/60 bg-transparent',
        className,
      )}
    />
  );
}

/** Loading text, announced politely. */
export function LoadingText({ className, ...props }: ComponentProps<'p'>) {
  return (
    <p
      role="status"
      aria-live="polite"
      className={cn('text-sm text-muted-foreground', className)}
      {...props}
    />
  );
}

/** Failure text in the destructive colour, announced as an alert. */
export function ErrorText({ className, ...props }: ComponentProps<'p'>) {
  return <p role="alert" className={cn('text-sm text-destructive', className)} {...props} />;
}

export function MissingValue({ className }: { className?: string }) {
  return <span className={cn('text-muted-foreground', className)}>{MISSING_VALUE}</span>;
}

/** Small uppercase muted caption heading a section inside a card. */
export function SectionCaption({
  as: Tag = 'h3',
  className,
  ...props
}: ComponentProps<'h3'> & { as?: 'h2' | 'h3' | 'h4' | 'p' | 'span' }) {
  return <Tag className={cn('section-caption', className)} {...props} />;
}

/** Amber panel for cautions and scientific limitations. */
export function CautionPanel({ className, ...props }: ComponentProps<'div'>) {
  return (
    <div
      className={cn(
        'rounded-lg border border-caution-border bg-caution-bg p-3 text-sm text-caution',
        className,
      )}
      {...props}
    />
  );
}

/** Monospaced text for line identifiers, the model bundle name and paths. */
export function Mono({ className, ...props }: ComponentProps<'span'>) {
  return <span className={cn('font-mono', className)} {...props} />;
}

function isNumber(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

/**
 * Formats a number in the given locale ("—" when missing or not finite). With `digits`, exactly that many
 * decimals; without, up to three as the locale writes them.
 */
export function formatNumber(value: number | null | undefined, locale: string, digits?: number): string {
  if (!isNumber(value)) return MISSING_VALUE;
  const options: Intl.NumberFormatOptions =
    digits === undefined ? {} : { minimumFractionDigits: digits, maximumFractionDigits: digits };
  return new Intl.NumberFormat(locale, options).format(value);
}

/** A share 0–100 as a percentage number (the caller adds the % sign where its text has one). */
export function formatPercent(value: number | null | undefined, locale: string, digits = 0): string {
  return formatNumber(value, locale, digits);
}

/** A date and time from an ISO 8601 text, in the given locale ("—" when missing or unreadable). */
export function formatDateTime(
  iso: string | null | undefined,
  locale: string,
  options?: Intl.DateTimeFormatOptions,
): string {
  if (!iso) return MISSING_VALUE;
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return MISSING_VALUE;
  return new Intl.DateTimeFormat(locale, options ?? { dateStyle: 'medium', timeStyle: 'short' }).format(date);
}

export function formatDate(iso: string | null | undefined, locale: string): string {
  return formatDateTime(iso, locale, { dateStyle: 'medium' });
}

/** Renders `children` or the missing-value dash when there is nothing to show. */
export function OrMissing({ children }: { children: ReactNode }) {
  return children === null || children === undefined || children === '' ? <MissingValue /> : <>{children}</>;
}
