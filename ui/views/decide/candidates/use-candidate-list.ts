// The saved candidates as last read from the store, and the ones ticked for comparison among them.
import { useCallback, useState, type RefObject } from 'react';
import type { Candidate, CandidateStore } from '@/services/candidate-types';
import { failureNotice, type Notice } from '@/shell/notice';
import { pruneComparison } from './workspace-logic';

function sameIds(a: readonly string[], b: readonly string[]): boolean {
  return a.length === b.length && a.every((id, index) => id === b[index]);
}

export function useCandidateList(store: CandidateStore, alive: RefObject<boolean>) {
  const [list, setList] = useState<Candidate[]>([]);
  const [loading, setLoading] = useState(true);
  const [loadError, setLoadError] = useState<Notice | null>(null);
  const [comparison, setComparison] = useState<string[]>([]);

  /** Replaces the whole list from the store; the view never edits its copy in place. */
  const load = useCallback(async (): Promise<Candidate[] | null> => {
    setLoadError(null);
    setLoading(true);
    try {
      const loaded = await store.list();
      if (!alive.current) return null;
      setList(loaded);
      setComparison((current) => {
        const kept = pruneComparison(current, loaded);
        return sameIds(kept, current) ? current : kept;
      });
      return loaded;
    } catch (error) {
      if (alive.current) setLoadError(failureNotice('Failed to load candidates. ', error));
      return null;
    } finally {
      if (alive.current) setLoading(false);
    }
  }, [store, alive]);

  return { list, loading, loadError, comparison, setComparison, load };
}
