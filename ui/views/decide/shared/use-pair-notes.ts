// The notes kept on one parent pair (research notes and saved candidates' notes), loaded again whenever the
// pair or the `version` changes.
import { useEffect, useRef, useState } from 'react';
import { loadPairNotes, type PairNote } from '@/services/pair-notes';
import { useServices } from '@/shell/services-context';

export interface PairNotes {
  /** Newest first; null until the first load has answered. */
  notes: PairNote[] | null;
  failed: boolean;
}

export function usePairNotes(
  parentA: string | undefined,
  parentB: string | undefined,
  options: { version?: unknown; exceptCandidate?: string } = {},
): PairNotes {
  const { notes, candidates } = useServices();
  const { version, exceptCandidate } = options;
  const [loaded, setLoaded] = useState<PairNotes>({ notes: null, failed: false });
  const shownPair = useRef<string | null>(null);
  useEffect(() => {
    if (!parentA || !parentB) {
      shownPair.current = null;
      setLoaded({ notes: [], failed: false });
      return;
    }
    let current = true;
    // A reload of the same pair (for the same candidate) keeps its list on screen until the new one answers.
    const pair = [parentA, parentB, exceptCandidate ?? ''].join('\u0000');
    if (shownPair.current !== pair) setLoaded({ notes: null, failed: false });
    shownPair.current = pair;
    loadPairNotes({ notes, candidates }, parentA, parentB, exceptCandidate).then(
      (found) => current && setLoaded({ notes: found, failed: false }),
      () => current && setLoaded({ notes: [], failed: true }),
    );
    return () => {
      current = false;
    };
  }, [notes, candidates, parentA, parentB, version, exceptCandidate]);
  return loaded;
}
