// Form caption building block: the caption stacked over its control, which it wraps so a click focuses it.
import type { ComponentProps } from 'react';
import { cn } from './cn';

export const labelClasses = 'flex flex-col gap-1.5 text-sm font-medium';

export function Label({ className, ...props }: ComponentProps<'label'>) {
  return <label data-slot="label" className={cn(labelClasses, className)} {...props} />;
}
