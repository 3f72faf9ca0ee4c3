// Writes saved candidates to a JSON file the breeder can keep or pass on, offered as a download.
import type { Candidate } from '@/services/candidate-types';
import { offerDownload } from '@/services/download';

export const EXPORT_CONTENT_TYPE = 'application/json';
export const MANY_CANDIDATES_FILE = 'tandura-candidates.json';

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

/** Offers the candidates as a file download. */
export function exportCandidates(candidates: readonly Candidate[]): void {
  offerDownload(
    new Blob([exportDocument(candidates)], { type: EXPORT_CONTENT_TYPE }),
    exportFileName(candidates),
  );
}
