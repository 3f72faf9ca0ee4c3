// The 7 px availability dot: filled in the primary colour for yes, hollow with a thin border for no.
import { cn } from '@/shell/ui/cn';

export function StatusDot({ on, className }: { on: boolean; className?: string }) {
  return (
    <span
      aria-hidden
      className={cn(
        'inline-block size-[7px] shrink-0 rounded-full',
        on ? 'bg-primary' : 'border border-muted-foreground/60 bg-transparent',
        className,
      )}
    />
  );
}
