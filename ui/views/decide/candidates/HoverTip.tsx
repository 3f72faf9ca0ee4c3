// A tooltip mounted on the first hover, so long lists pay nothing for the tooltips nobody opens.
import { useState, type ReactNode } from 'react';
import { Tooltip, TooltipContent, TooltipTrigger } from '@/shell/ui/tooltip';
import { cn } from '@/shell/ui/cn';

// Armed by the pointer only: arming on focus would remount a focused control. The grid layout lists every tag,
// so the table's tags cell needs no keyboard tooltip.
export function HoverTip({
  text,
  className,
  children,
}: {
  text: string;
  className?: string;
  children: ReactNode;
}) {
  const [armed, setArmed] = useState(false);
  if (!armed) {
    return (
      <span className={cn('block', className)} onPointerEnter={() => setArmed(true)}>
        {children}
      </span>
    );
  }
  return (
    <Tooltip defaultOpen>
      <TooltipTrigger asChild>
        <span className={cn('block', className)}>{children}</span>
      </TooltipTrigger>
      <TooltipContent>{text}</TooltipContent>
    </Tooltip>
  );
}
