// A busy flag for one operation: state to render it, a ref so a second click in the same tick is ignored.
import { useCallback, useRef, useState } from 'react';

export function useBusy(): [busy: boolean, begin: () => boolean, end: () => void] {
  const [busy, setBusy] = useState(false);
  const ref = useRef(false);
  const begin = useCallback(() => {
    if (ref.current) return false;
    ref.current = true;
    setBusy(true);
    return true;
  }, []);
  const end = useCallback(() => {
    ref.current = false;
    setBusy(false);
  }, []);
  return [busy, begin, end];
}
