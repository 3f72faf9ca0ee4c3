// Evidence mark building block: a small caution badge beside a trait whose evidence does not support ranking,
// its reason in the tooltip and for screen readers.
import { Badge } from './badge';
import { cn } from './cn';

export function EvidenceMark({
  label,
  reason,
  className,
}: {
  label: string;
  reason: string;
  className?: string;
}) {
  return (
    <Badge
      variant="caution"
      className={cn(className)}
      title={reason}
      aria-label={`${label}: ${reason}`}
      data-testid="evidence-mark"
    >
      {label}
    </Badge>
  );
}
