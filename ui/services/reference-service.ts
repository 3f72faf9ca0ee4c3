// (stub until the services land) Read-only access to the reference dataset snapshot.
import type { ReferenceService } from './reference-types';

export const referenceService: ReferenceService = {
  allLines: () => Promise.reject(new Error('not built yet')),
  getLines: () => Promise.reject(new Error('not built yet')),
  getLineById: () => Promise.reject(new Error('not built yet')),
  getDatasetSummary: () => Promise.reject(new Error('not built yet')),
  getPedigreeNeighborhood: () => Promise.reject(new Error('not built yet')),
};
