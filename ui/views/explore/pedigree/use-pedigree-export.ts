// Saving the graph as a picture (loaded on first use) through the save dialog, and what the last try came to.
import { useState } from 'react';
import { useServices } from '@/shell/services-context';
import type { Notice } from '@/shell/notice';
import { saveOutcomeNotice } from '@/shell/save-outcome';
import type { PedigreePicture } from './pedigree-export';

export function usePedigreeExport(picture: PedigreePicture) {
  const { host } = useServices();
  const [exportFailed, setExportFailed] = useState(false);
  const [exported, setExported] = useState<Notice | null>(null);
  const exportAs = (kind: 'svg' | 'png') => {
    setExportFailed(false);
    setExported(null);
    import('./pedigree-export')
      .then(({ exportPedigree }) => exportPedigree(host, kind, picture))
      .then(
        (outcome) => setExported(saveOutcomeNotice(outcome)),
        (failure: unknown) => {
          console.error('Tandura', failure);
          setExportFailed(true);
        },
      );
  };
  return { exportFailed, exported, exportAs };
}
