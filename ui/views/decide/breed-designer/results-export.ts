// The ranked pairs as a CSV file: one row per pair in the engine's order, with every prediction and the score.
import { analysisColumns } from '@/services/analysis-columns';
import { CSV_CONTENT_TYPE, toCsv } from '@/services/csv';
import { localDate, saveTextFile, type SaveOutcome } from '@/services/file-dialogs';
import type { HostClient } from '@/host/host';
import type { ResultRow } from './breed-designer-logic';

export function resultsCsv(rows: readonly ResultRow[]): string {
  const columns = analysisColumns(rows.map((row) => row.analysis));
  return toCsv(
    ['rank', 'candidate', 'parent A', 'parent B', ...columns.header],
    rows.map((row, index) => [
      index + 1,
      row.candidateId,
      row.parentA,
      row.parentB,
      ...columns.values(row.analysis),
    ]),
  );
}

export function resultsFileName(now: Date = new Date()): string {
  return `tandura-breed-designer-results-${localDate(now)}.csv`;
}

export function exportResults(host: HostClient, rows: readonly ResultRow[]): Promise<SaveOutcome> {
  return saveTextFile(host, {
    suggestedName: resultsFileName(),
    filter: { name: 'CSV (comma-separated values)', extensions: ['csv'] },
    contentType: CSV_CONTENT_TYPE,
    text: resultsCsv(rows),
  });
}
