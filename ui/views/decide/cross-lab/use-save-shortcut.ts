// Ctrl+S (Cmd+S on a Mac keyboard) saves the analysed pair from anywhere in Cross Lab. Neither the app's
// window nor the web view binds it, and a browser's own "save page" is kept from it; inside an open dialog it
// does nothing, so a half-typed form is never saved behind the breeder's back.
import { useEffect, useRef } from 'react';

export const SAVE_SHORTCUT = { aria: 'Control+S', shown: 'Ctrl+S' } as const;

export function isSaveShortcut(event: KeyboardEvent): boolean {
  return (
    (event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey && event.key.toLowerCase() === 's'
  );
}

export function useSaveShortcut(onSave: () => void) {
  const latest = useRef(onSave);
  useEffect(() => {
    latest.current = onSave;
  });
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (!isSaveShortcut(event)) return;
      event.preventDefault();
      if (document.querySelector('[role="dialog"], [role="alertdialog"]')) return;
      latest.current();
    };
    document.addEventListener('keydown', onKeyDown);
    return () => document.removeEventListener('keydown', onKeyDown);
  }, []);
}
