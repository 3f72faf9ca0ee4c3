// Saving the graph as a picture (loaded on first use), and whether the last try failed.
import { useState } from 'react';
import type { PedigreePicture } from './pedigree-export';

export function usePedigreeExport(picture: PedigreePicture) {
  const [exportFailed, setExportFailed] = useState(false);
  const exportAs = (kind: 'svg' | 'png') => {
    setExportFailed(false);
    import('./pedigree-export')
      .then(({ exportPedigree }) => exportPedigree(kind, picture))
      .catch((failure: unknown) => {
        console.error('Tandura', failure);
        setExportFailed(true);
      });
  };
  return { exportFailed, exportAs };
}
