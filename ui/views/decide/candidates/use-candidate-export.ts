// Exporting candidates to a file the breeder chooses, and the outcome shown under the toolbar.
import { useCallback, useState, type RefObject } from 'react';
import type { Candidate } from '@/services/candidate-types';
import { exportCandidates, type ExportFormat, type ExportScope } from '@/services/candidate-export';
import { useTraits } from '@/programme/trait-table-context';
import type { Services } from '@/services/services';
import { failureNotice, type Notice } from '@/shell/notice';
import { saveOutcomeNotice } from '@/shell/save-outcome';
import { useBusy } from './use-busy';

export function useCandidateExport(services: Services, alive: RefObject<boolean>) {
  const [exporting, beginExport, endExport] = useBusy();
  const traits = useTraits();
  const [exportNotice, setExportNotice] = useState<Notice | null>(null);

  const runExport = useCallback(
    async (chosen: readonly Candidate[], format: ExportFormat, scope: ExportScope) => {
      if (!beginExport()) return;
      setExportNotice(null);
      try {
        const outcome = await exportCandidates(services, chosen, format, traits, scope);
        if (alive.current) setExportNotice(saveOutcomeNotice(outcome));
      } catch (error) {
        if (alive.current) setExportNotice(failureNotice('Could not export. ', error));
      } finally {
        endExport();
      }
    },
    [services, traits, alive, beginExport, endExport],
  );

  return { exporting, exportNotice, runExport };
}
