// Saved candidates as a file a breeder can keep, pass on or open in a spreadsheet: the JSON document (each
// candidate with its review history and its pair's research notes) or CSV, one row per candidate.
import { analysisColumns } from './analysis-columns';
import type { Candidate, CandidateEvent, CandidateStore } from './candidate-types';
import { CSV_CONTENT_TYPE, toCsv, type CsvValue } from './csv';
import { localDate, saveTextFile, type FileFilter, type SaveOutcome } from './file-dialogs';
import type { HostClient } from '@/host/host';
import type { ResearchNote, ResearchNoteStore } from './research-notes';
import type { Trait } from '@/programme/traits';

export type ExportFormat = 'json' | 'csv';
/** One candidate, the list the breeder sees, or every candidate of the workspace. */
export type ExportScope = 'one' | 'visible' | 'workspace';

export const EXPORT_CONTENT_TYPE = 'application/json';
export const MANY_CANDIDATES_FILE = 'tandura-candidates.json';

export const EXPORT_FILTERS: Record<ExportFormat, FileFilter> = {
  json: { name: 'JSON document', extensions: ['json'] },
  csv: { name: 'CSV (comma-separated values)', extensions: ['csv'] },
};

/** What an export adds to the candidates themselves. */
export interface ExportRecords {
  events: readonly CandidateEvent[];
  notes: readonly ResearchNote[];
}

const NO_RECORDS: ExportRecords = { events: [], notes: [] };

function samePair(note: ResearchNote, candidate: Candidate): boolean {
  return (
    (note.parentA === candidate.parentA && note.parentB === candidate.parentB) ||
    (note.parentA === candidate.parentB && note.parentB === candidate.parentA)
  );
}

// Tag lists are kept as JSON text in the history; the document shows them as lists.
function eventValue(event: CandidateEvent, value: string | null): unknown {
  if (event.kind !== 'tags' || value === null) return value;
  try {
    return JSON.parse(value);
  } catch {
    return value;
  }
}

/** A candidate with exactly the exported keys, in their fixed order; `analysis` only when there is one. */
function exportedCandidate(candidate: Candidate, records: ExportRecords): Record<string, unknown> {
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
  fields.history = records.events
    .filter((event) => event.candidateId === candidate.id)
    .map((event) => ({
      kind: event.kind,
      from: eventValue(event, event.from),
      to: eventValue(event, event.to),
      at: event.at,
    }));
  fields.researchNotes = records.notes
    .filter((note) => samePair(note, candidate))
    .map((note) => ({ text: note.text, createdAt: note.createdAt }));
  return fields;
}

/** The document's text, two-space indented; candidates keep the order given. */
export function exportDocument(
  candidates: readonly Candidate[],
  records: ExportRecords = NO_RECORDS,
  exportedAt: Date = new Date(),
): string {
  const document = {
    exportedAt: exportedAt.toISOString(),
    researchOnly: true,
    candidates: candidates.map((candidate) => exportedCandidate(candidate, records)),
  };
  return JSON.stringify(document, null, 2);
}

// The pair's research notes in one cell, oldest first, each after its time, so a spreadsheet shows the notes
// written in Cross Lab beside the candidate's own.
function researchNotesCell(notes: readonly ResearchNote[], candidate: Candidate): string {
  return notes
    .filter((note) => samePair(note, candidate))
    .map((note) => `${note.createdAt}: ${note.text}`)
    .join('\n');
}

/** Each candidate's fields and saved estimates as a table: a header and one row per candidate, in the order given. */
function candidateTable(
  candidates: readonly Candidate[],
  traits: readonly Trait[],
  notes: readonly ResearchNote[],
): { header: string[]; rows: CsvValue[][] } {
  const columns = analysisColumns(
    candidates.map((candidate) => candidate.analysis),
    traits,
  );
  const header = [
    'id',
    'name',
    'parent A',
    'parent B',
    'source',
    'review status',
    'tags',
    'notes',
    'research notes',
    'created at',
    'updated at',
    'recorded historical cross',
    ...columns.header,
  ];
  const rows = candidates.map((candidate) => [
    candidate.id,
    candidate.name,
    candidate.parentA,
    candidate.parentB,
    candidate.source,
    candidate.reviewStatus,
    candidate.tags.join('; '),
    candidate.notes,
    researchNotesCell(notes, candidate),
    candidate.createdAt,
    candidate.updatedAt,
    typeof candidate.analysis?.isHistoricalPair === 'boolean'
      ? String(candidate.analysis.isHistoricalPair)
      : null,
    ...columns.values(candidate.analysis),
  ]);
  return { header, rows };
}

/** One row per candidate, in the order given, with its saved estimates per trait and their units. */
export function exportCsv(
  candidates: readonly Candidate[],
  traits: readonly Trait[],
  notes: readonly ResearchNote[] = [],
): string {
  const { header, rows } = candidateTable(candidates, traits, notes);
  return toCsv(header, rows);
}

export const COMPARISON_FILE = 'tandura-comparison.csv';

/**
 * The comparison as the dialog lays it out: one column per candidate, headed by its name, and one row per
 * field or saved figure, the same fields and figures as the candidate CSV.
 */
export function comparisonCsv(
  candidates: readonly Candidate[],
  traits: readonly Trait[],
  notes: readonly ResearchNote[] = [],
): string {
  const { header, rows } = candidateTable(candidates, traits, notes);
  const named = header.indexOf('name');
  const fields = header.flatMap((field, at) =>
    at === named ? [] : [[field, ...rows.map((row) => row[at])]],
  );
  return toCsv(['attribute', ...candidates.map((candidate) => candidate.name)], fields);
}

/** Writes the comparison where the user chooses (a download without a file dialog). */
export async function exportComparison(
  services: Pick<ExportServices, 'host' | 'notes'>,
  candidates: readonly Candidate[],
  traits: readonly Trait[],
): Promise<SaveOutcome> {
  return saveTextFile(services.host, {
    suggestedName: COMPARISON_FILE,
    filter: EXPORT_FILTERS.csv,
    contentType: CSV_CONTENT_TYPE,
    text: comparisonCsv(candidates, traits, await services.notes.all()),
  });
}

/**
 * `candidate-{id}` for exactly one candidate (id cut to file-safe characters), `tandura-candidates` for a
 * list, `tandura-workspace-data-{date}` for the whole workspace; then the format's extension.
 */
export function exportFileName(
  candidates: readonly Candidate[],
  format: ExportFormat = 'json',
  scope: ExportScope = candidates.length === 1 ? 'one' : 'visible',
  now: Date = new Date(),
): string {
  if (scope === 'workspace') return `tandura-workspace-data-${localDate(now)}.${format}`;
  if (candidates.length !== 1) return `tandura-candidates.${format}`;
  return `candidate-${candidates[0].id.replace(/[^A-Za-z0-9_-]/g, '')}.${format}`;
}

export interface ExportServices {
  host: HostClient;
  candidates: CandidateStore;
  notes: ResearchNoteStore;
}

/** Builds the file and writes it where the user chooses (a download without a file dialog). */
export async function exportCandidates(
  services: ExportServices,
  candidates: readonly Candidate[],
  format: ExportFormat,
  /** The active programme's traits, which the CSV lays its trait columns out by. */
  traits: readonly Trait[],
  scope: ExportScope = candidates.length === 1 ? 'one' : 'visible',
): Promise<SaveOutcome> {
  const notes = await services.notes.all();
  const text =
    format === 'csv'
      ? exportCsv(candidates, traits, notes)
      : exportDocument(candidates, { events: await services.candidates.events(), notes });
  return saveTextFile(services.host, {
    suggestedName: exportFileName(candidates, format, scope),
    filter: EXPORT_FILTERS[format],
    contentType: format === 'csv' ? CSV_CONTENT_TYPE : EXPORT_CONTENT_TYPE,
    text,
  });
}
