// The research notes of one parent pair, loaded again whenever the pair or the `version` changes.
import { useEffect, useState } from 'react';
import type { ResearchNote } from '@/services/research-notes';
import { useServices } from '@/shell/services-context';

export interface PairNotes {
  /** Newest first; null until the first load has answered. */
  notes: ResearchNote[] | null;
  failed: boolean;
}

export function usePairNotes(
  parentA: string | undefined,
  parentB: string | undefined,
  version = 0,
): PairNotes {
  const { notes: store } = useServices();
  const [loaded, setLoaded] = useState<PairNotes>({ notes: null, failed: false });
  useEffect(() => {
    if (!parentA || !parentB) {
      setLoaded({ notes: [], failed: false });
      return;
    }
    let current = true;
    setLoaded({ notes: null, failed: false });
    store.forPair(parentA, parentB).then(
      (notes) => current && setLoaded({ notes, failed: false }),
      () => current && setLoaded({ notes: [], failed: true }),
    );
    return () => {
      current = false;
    };
  }, [store, parentA, parentB, version]);
  return loaded;
}
