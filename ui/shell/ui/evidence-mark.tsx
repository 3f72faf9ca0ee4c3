// Evidence mark building block: a small caution badge beside a trait whose evidence does not support ranking,
// its reason in the tooltip and for screen readers.
import { Badge } from './badge';

export function EvidenceMark({ label, reason }: { label: string; reason: string }) {
  return (
    <Badge variant="caution" title={reason} aria-label={`${label}: ${reason}`} data-testid="evidence-mark">
      {label}
    </Badge>
  );
}
