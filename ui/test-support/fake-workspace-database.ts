// The workspace database behind a fake host's SQL commands: the candidates table in memory, NOCASE names unique.
import type { FakeHost } from './fake-host';

// The statements the real host receives, written out independently of the store.
export const STATEMENT = {
  list: 'SELECT id, name, parent_a, parent_b, notes, source, review_status, tags, created_at, updated_at, analysis_json FROM candidates ORDER BY updated_at DESC',
  get: 'SELECT id, name, parent_a, parent_b, notes, source, review_status, tags, created_at, updated_at, analysis_json FROM candidates WHERE id = $1',
  insert:
    'INSERT INTO candidates (id, name, parent_a, parent_b, notes, source, review_status, tags, created_at, updated_at, analysis_json) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)',
  update:
    'UPDATE candidates SET name = $1, notes = $2, review_status = $3, tags = $4, updated_at = $5 WHERE id = $6',
  remove: 'DELETE FROM candidates WHERE id = $1',
  count: 'SELECT COUNT(*) AS count FROM candidates',
} as const;

export const WORKSPACE_DB = 'sqlite:tandura.db';

export type Row = Record<string, string | null>;
type Values = (string | number | null)[];

const COLUMNS = [
  'id',
  'name',
  'parent_a',
  'parent_b',
  'notes',
  'source',
  'review_status',
  'tags',
  'created_at',
  'updated_at',
  'analysis_json',
];

/** SQLite's NOCASE: only A to Z fold. */
const nocase = (text: string | null) => (text ?? '').replace(/[A-Z]/g, (letter) => letter.toLowerCase());

/** What the SQL facility rejects with when the name's UNIQUE rule refuses a row. */
export const UNIQUE_NAME_FAILURE = {
  code: 'unique_violation',
  message: 'UNIQUE constraint failed: candidates.name',
};

/** Serves `plugin:sql|load`, `select` and `execute` on `host`; the rows are the test's to read and change. */
export function withWorkspaceDatabase(host: FakeHost): { rows: Row[] } {
  const rows: Row[] = [];
  const nameTaken = (name: unknown, except?: unknown) =>
    rows.some((row) => row.id !== except && nocase(row.name) === nocase(String(name)));
  const statements: Record<string, (values: Values) => unknown> = {
    [STATEMENT.list]: () =>
      [...rows].sort((a, b) => String(b.updated_at).localeCompare(String(a.updated_at))),
    [STATEMENT.get]: ([id]) => rows.filter((row) => row.id === id),
    [STATEMENT.insert]: (values) => {
      if (nameTaken(values[1])) throw UNIQUE_NAME_FAILURE;
      rows.push(Object.fromEntries(COLUMNS.map((column, i) => [column, values[i] as string | null])));
      return [1, rows.length];
    },
    [STATEMENT.update]: ([name, notes, status, tags, updated, id]) => {
      const row = rows.find((candidate) => candidate.id === id);
      if (!row) return [0, 0];
      if (nameTaken(name, id)) throw UNIQUE_NAME_FAILURE;
      Object.assign(row, { name, notes, review_status: status, tags, updated_at: updated });
      return [1, 0];
    },
    [STATEMENT.remove]: ([id]) => {
      const at = rows.findIndex((row) => row.id === id);
      if (at >= 0) rows.splice(at, 1);
      return [at >= 0 ? 1 : 0, 0];
    },
    [STATEMENT.count]: () => [{ count: rows.length }],
  };
  const run = (args: Record<string, unknown>) => {
    const statement = statements[String(args.query)];
    if (!statement || args.db !== WORKSPACE_DB) throw `unexpected statement: ${String(args.query)}`;
    return statement(args.values as Values);
  };
  host.handle('plugin:sql|load', (args) => args.db);
  host.handle('plugin:sql|select', run);
  host.handle('plugin:sql|execute', run);
  return { rows };
}
