// Exporting a list of crosses in one of its three forms, and what came of the last export.
import { useState } from 'react';
import { useServices } from '@/shell/services-context';
import { failureNotice, type Notice } from '@/shell/notice';
import { saveOutcomeNotice } from '@/shell/save-outcome';
import { exportCrosses, type CrossesExport, type CrossesFormat } from './export-files';

/** `build` makes the file's contents when asked, so its export time is the moment of the export. */
export function useCrossesExport(build: () => CrossesExport) {
  const { host } = useServices();
  const [exporting, setExporting] = useState(false);
  const [exported, setExported] = useState<Notice | null>(null);

  const exportAs = async (format: CrossesFormat) => {
    if (exporting) return;
    setExporting(true);
    setExported(null);
    try {
      setExported(saveOutcomeNotice(await exportCrosses(host, format, build())));
    } catch (failure) {
      setExported(failureNotice('Could not export. ', failure));
    } finally {
      setExporting(false);
    }
  };

  return { exporting, exported, exportAs };
}
