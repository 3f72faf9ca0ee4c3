// Exporting the open comparison as CSV to a file the breeder chooses, and the outcome the dialog shows.
import { useCallback, useState } from 'react';
import type { Candidate } from '@/services/candidate-types';
import { exportComparison } from '@/services/candidate-export';
import { useTraits } from '@/programme/trait-table-context';
import { useServices } from '@/shell/services-context';
import { failureNotice, type Notice } from '@/shell/notice';
import { saveOutcomeNotice } from '@/shell/save-outcome';
import { useAlive } from './use-alive';
import { useBusy } from './use-busy';

export function useComparisonExport() {
  const { host, notes } = useServices();
  const traits = useTraits();
  const alive = useAlive();
  const [exporting, begin, end] = useBusy();
  const [notice, setNotice] = useState<Notice | null>(null);

  const run = useCallback(
    async (candidates: readonly Candidate[]) => {
      if (!begin()) return;
      setNotice(null);
      try {
        const outcome = await exportComparison({ host, notes }, candidates, traits);
        if (alive.current) setNotice(saveOutcomeNotice(outcome));
      } catch (error) {
        if (alive.current) setNotice(failureNotice('Could not export. ', error));
      } finally {
        end();
      }
    },
    [host, notes, traits, alive, begin, end],
  );
  /** A new comparison starts without the last one's outcome. */
  const clear = useCallback(() => setNotice(null), []);

  return { exporting, notice, run, clear };
}
