// Candidate rows written straight into the workspace through the SQL plugin, for suites that need a few saved
// candidates before the behaviour they test (backup, restore, recovery).

export const WORKSPACE_DB = 'sqlite:tandura.db';

export const INSERT_CANDIDATE =
  'INSERT INTO candidates (id, name, parent_a, parent_b, notes, source, review_status, tags, created_at, ' +
  'updated_at, analysis_json) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)';

/** The values for INSERT_CANDIDATE: a draft manual pair named after its id. */
export function candidateRow(id) {
  const now = '2025-06-01T08:30:00.000Z';
  return [id, `pair ${id}`, 'IRGA 424', 'El Paso 144', '', 'manual', 'draft', '[]', now, now, null];
}
