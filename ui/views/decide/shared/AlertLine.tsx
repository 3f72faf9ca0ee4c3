// A failure text in the destructive colour, announced as an alert.
import { CircleAlertIcon } from 'lucide-react';
import { cn } from '@/shell/ui/cn';

export function AlertLine({ children, className }: { children: string; className?: string }) {
  return (
    <div
      role="alert"
      className={cn(
        'flex items-start gap-2 rounded-lg border border-destructive/40 bg-destructive/5 px-3 py-2 text-sm text-destructive',
        className,
      )}
    >
      <CircleAlertIcon className="mt-0.5 size-4 shrink-0" aria-hidden />
      <span>{children}</span>
    </div>
  );
}
