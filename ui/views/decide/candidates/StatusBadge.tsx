// A review status as a coloured badge: muted for draft and archived, amber for review, accent once reviewed.
import type { ComponentProps } from 'react';
import { useTranslate } from '@/i18n/language';
import { Badge } from '@/shell/ui/badge';
import { cn } from '@/shell/ui/cn';
import { shownStatus } from './workspace-logic';

const COLOURS: Record<string, string> = {
  draft: 'bg-muted text-muted-foreground',
  review: 'bg-[#fcf1da] text-[#815000] dark:bg-[#5a3d06] dark:text-[#f7d88f]',
  reviewed: 'bg-accent text-accent-foreground',
  archived: 'bg-muted text-muted-foreground',
};

export function statusBadgeClass(status: string): string {
  return cn('border-transparent', COLOURS[status] ?? COLOURS.draft);
}

export function StatusBadge({
  status,
  className,
  ...props
}: { status: string } & Omit<ComponentProps<typeof Badge>, 'children' | 'variant'>) {
  const { t } = useTranslate();
  return (
    <Badge
      variant="outline"
      data-status={status}
      className={cn(statusBadgeClass(status), className)}
      {...props}
    >
      {shownStatus(status, t)}
    </Badge>
  );
}
