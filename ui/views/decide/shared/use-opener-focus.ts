// A dialog opened without a trigger (a shortcut, a menu, an action elsewhere) hands the focus back on closing
// to whatever had it when it opened, rather than dropping it on the page.
import { useLayoutEffect, useRef } from 'react';

export function useOpenerFocus(open: boolean) {
  const opener = useRef<HTMLElement | null>(null);
  // Before the dialog's own effects move the focus inside it.
  useLayoutEffect(() => {
    if (open) opener.current = document.activeElement instanceof HTMLElement ? document.activeElement : null;
  }, [open]);
  return (event: Event) => {
    const target = opener.current;
    opener.current = null;
    if (!target?.isConnected || target === document.body) return;
    event.preventDefault();
    target.focus();
  };
}
