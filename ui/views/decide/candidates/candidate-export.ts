// Writes saved candidates to a JSON file the breeder can keep or pass on, offered as a download.
import type { Candidate } from '@/services/candidate-types';

export const EXPORT_CONTENT_TYPE = 'application/json';
export const MANY_CANDIDATES_FILE = 'tandura-candidates.json';
export const LINK_RELEASE_MS = 1000;

/** A candidate with exactly the exported keys, in their fixed order; `analysis` only when there is one. */
function exportedCandidate(candidate: Candidate): Record<string, unknown> {
  const fields: Record<string, unknown> = {
    id: candidate.id,
    name: candidate.name,
    parentA: candidate.parentA,
    parentB: candidate.parentB,
    notes: candidate.notes,
    source: candidate.source,
    reviewStatus: candidate.reviewStatus,
    tags: candidate.tags,
    createdAt: candidate.createdAt,
    updatedAt: candidate.updatedAt,
  };
  if (candidate.analysis != null) fields.analysis = candidate.analysis;
  return fields;
}

/** The document's text, two-space indented; candidates keep the order given. */
export function exportDocument(candidates: readonly Candidate[], exportedAt: Date = new Date()): string {
  const document = {
    exportedAt: exportedAt.toISOString(),
    researchOnly: true,
    candidates: candidates.map(exportedCandidate),
  };
  return JSON.stringify(document, null, 2);
}

/** `candidate-{id}.json` for exactly one candidate (id cut to file-safe characters), else the shared name. */
export function exportFileName(candidates: readonly Candidate[]): string {
  if (candidates.length !== 1) return MANY_CANDIDATES_FILE;
  return `candidate-${candidates[0].id.replace(/[^A-Za-z0-9_-]/g, '')}.json`;
}

/** Offers the candidates as a file download through a temporary link, released a second later. */
export function exportCandidates(candidates: readonly Candidate[]): void {
  const blob = new Blob([exportDocument(candidates)], { type: EXPORT_CONTENT_TYPE });
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = exportFileName(candidates);
  link.rel = 'noopener';
  link.style.display = 'none';
  document.body.append(link);
  link.click();
  // Releasing at once can cancel the download before the browser has read the blob.
  setTimeout(() => {
    link.remove();
    URL.revokeObjectURL(url);
  }, LINK_RELEASE_MS);
}
