// A row's "…" actions menu; the menu itself is mounted on first use, so thousands of rows stay cheap.
import { useRef, useState, type ReactNode } from 'react';
import { EllipsisIcon } from 'lucide-react';
import { Button } from './button';
import { DropdownMenu, DropdownMenuContent, DropdownMenuTrigger } from './dropdown-menu';

export function ActionsMenu({
  label,
  size = 'icon-sm',
  contentClassName,
  children,
}: {
  /** The trigger's accessible name, naming what the actions act on. */
  label: string;
  size?: 'icon-xs' | 'icon-sm';
  contentClassName?: string;
  /** The menu's items, rendered only while it is open. */
  children: ReactNode;
}) {
  const [mounted, setMounted] = useState(false);
  const [open, setOpen] = useState(false);
  // The first opening mounts the menu after its key press, too late for the menu to see it came from the keyboard.
  const openedByKey = useRef(false);
  const trigger = (
    <Button
      variant="ghost"
      size={size}
      aria-label={label}
      aria-haspopup="menu"
      aria-expanded={open}
      // Opening the menu must not act on the row it sits in (selecting it, say).
      onClick={(event) => {
        event.stopPropagation();
        if (!mounted) {
          openedByKey.current = event.detail === 0;
          setMounted(true);
          setOpen(true);
        }
      }}
    >
      <EllipsisIcon aria-hidden />
    </Button>
  );
  if (!mounted) return trigger;
  return (
    <DropdownMenu open={open} onOpenChange={setOpen}>
      <DropdownMenuTrigger asChild>{trigger}</DropdownMenuTrigger>
      {/* Clicks inside the portal still bubble through React to the row: keep them from reaching it. */}
      <DropdownMenuContent
        align="end"
        className={contentClassName}
        onClick={(event) => event.stopPropagation()}
        // Opened from the keyboard, the first item takes the focus from the menu, as on every later opening.
        onFocus={(event) => {
          if (!openedByKey.current || event.target !== event.currentTarget) return;
          openedByKey.current = false;
          event.currentTarget.querySelector<HTMLElement>('[role=menuitem]:not([data-disabled])')?.focus();
        }}
      >
        {children}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
