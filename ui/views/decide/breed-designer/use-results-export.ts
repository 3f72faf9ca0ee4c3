// "Export results": the ranked rows to a chosen CSV file, and what came of it.
import { useState } from 'react';
import { useServices } from '@/shell/services-context';
import { failureNotice, type Notice } from '@/shell/notice';
import { saveOutcomeNotice } from '@/shell/save-outcome';
import type { ResultRow } from './breed-designer-logic';
import { exportResults } from './results-export';

export function useResultsExport(rows: readonly ResultRow[]) {
  const { host } = useServices();
  const [exporting, setExporting] = useState(false);
  const [exported, setExported] = useState<Notice | null>(null);

  const exportRows = async () => {
    if (exporting) return;
    setExporting(true);
    setExported(null);
    try {
      setExported(saveOutcomeNotice(await exportResults(host, rows)));
    } catch (failure) {
      setExported(failureNotice('Could not export. ', failure));
    } finally {
      setExporting(false);
    }
  };

  return { exporting, exported, exportRows };
}
