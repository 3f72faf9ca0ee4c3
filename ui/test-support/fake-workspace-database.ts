// The workspace database behind a fake host's SQL commands: the candidates table in memory, NOCASE names
// unique, the review history the real database's triggers keep, and research notes by pair.
import type { EventRow } from '@/services/candidate-store';
import type { NoteRow } from '@/services/research-notes';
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
  nameTaken: 'SELECT id FROM candidates WHERE name = $1 COLLATE NOCASE',
  byPair:
    'SELECT id, name, parent_a, parent_b, notes, source, review_status, tags, created_at, updated_at, analysis_json FROM candidates WHERE (parent_a = $1 AND parent_b = $2) OR (parent_a = $2 AND parent_b = $1) ORDER BY updated_at DESC',
  replaceAnalysis: 'UPDATE candidates SET analysis_json = $1, updated_at = $2 WHERE id = $3',
  events: 'SELECT candidate_id, kind, old_value, new_value, at FROM candidate_events ORDER BY at, id',
  eventsOf:
    'SELECT candidate_id, kind, old_value, new_value, at FROM candidate_events WHERE candidate_id = $1 ORDER BY at, id',
  addNote:
    'INSERT INTO notes (parent_a, parent_b, text, created_at) VALUES (min($1, $2), max($1, $2), $3, $4)',
  pairNotes:
    'SELECT id, parent_a, parent_b, text, created_at FROM notes WHERE parent_a = min($1, $2) AND parent_b = max($1, $2) ORDER BY created_at DESC, id DESC',
  allNotes:
    'SELECT id, parent_a, parent_b, text, created_at FROM notes ORDER BY parent_a, parent_b, created_at, id',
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
export function withWorkspaceDatabase(host: FakeHost): { rows: Row[]; events: EventRow[]; notes: NoteRow[] } {
  const rows: Row[] = [];
  const events: EventRow[] = [];
  const notes: NoteRow[] = [];
  const record = (candidateId: string, kind: string, from: string | null, to: string | null, at: string) =>
    events.push({ candidate_id: candidateId, kind, old_value: from, new_value: to, at });
  const pairOrder = (a: unknown, b: unknown) => [String(a), String(b)].sort();
  const nameTaken = (name: unknown, except?: unknown) =>
    rows.some((row) => row.id !== except && nocase(row.name) === nocase(String(name)));
  const statements: Record<string, (values: Values) => unknown> = {
    [STATEMENT.list]: () =>
      [...rows].sort((a, b) => String(b.updated_at).localeCompare(String(a.updated_at))),
    [STATEMENT.get]: ([id]) => rows.filter((row) => row.id === id),
    [STATEMENT.insert]: (values) => {
      if (nameTaken(values[1])) throw UNIQUE_NAME_FAILURE;
      const row = Object.fromEntries(COLUMNS.map((column, i) => [column, values[i] as string | null]));
      rows.push(row);
      record(String(row.id), 'created', null, row.review_status, String(row.created_at));
      return [1, rows.length];
    },
    [STATEMENT.update]: ([name, text, status, tags, updated, id]) => {
      const row = rows.find((candidate) => candidate.id === id);
      if (!row) return [0, 0];
      if (nameTaken(name, id)) throw UNIQUE_NAME_FAILURE;
      const at = String(updated);
      if (row.review_status !== status) record(String(id), 'status', row.review_status, status as string, at);
      if (row.notes !== text) record(String(id), 'notes', row.notes, text as string, at);
      if (row.tags !== tags) record(String(id), 'tags', row.tags, tags as string, at);
      Object.assign(row, { name, notes: text, review_status: status, tags, updated_at: updated });
      return [1, 0];
    },
    [STATEMENT.remove]: ([id]) => {
      const at = rows.findIndex((row) => row.id === id);
      if (at >= 0) rows.splice(at, 1);
      for (let e = events.length - 1; e >= 0; e -= 1) if (events[e].candidate_id === id) events.splice(e, 1);
      return [at >= 0 ? 1 : 0, 0];
    },
    [STATEMENT.count]: () => [{ count: rows.length }],
    [STATEMENT.nameTaken]: ([name]) =>
      rows.filter((row) => nocase(row.name) === nocase(String(name))).map(({ id }) => ({ id })),
    [STATEMENT.byPair]: ([a, b]) =>
      rows
        .filter(
          (row) => (row.parent_a === a && row.parent_b === b) || (row.parent_a === b && row.parent_b === a),
        )
        .sort((x, y) => String(y.updated_at).localeCompare(String(x.updated_at))),
    [STATEMENT.replaceAnalysis]: ([analysis, updated, id]) => {
      const row = rows.find((candidate) => candidate.id === id);
      if (!row) return [0, 0];
      if (row.analysis_json !== analysis) record(String(id), 'analysis', null, null, String(updated));
      Object.assign(row, { analysis_json: analysis, updated_at: updated });
      return [1, 0];
    },
    [STATEMENT.events]: () => [...events],
    [STATEMENT.eventsOf]: ([id]) => events.filter((event) => event.candidate_id === id),
    [STATEMENT.addNote]: ([a, b, text, createdAt]) => {
      const [first, second] = pairOrder(a, b);
      notes.push({
        id: notes.length + 1,
        parent_a: first,
        parent_b: second,
        text: String(text),
        created_at: String(createdAt),
      });
      return [1, notes.length];
    },
    [STATEMENT.pairNotes]: ([a, b]) => {
      const [first, second] = pairOrder(a, b);
      return notes.filter((note) => note.parent_a === first && note.parent_b === second).reverse();
    },
    [STATEMENT.allNotes]: () => [...notes],
  };
  const run = (args: Record<string, unknown>) => {
    const statement = statements[String(args.query)];
    if (!statement || args.db !== WORKSPACE_DB) throw `unexpected statement: ${String(args.query)}`;
    return statement(args.values as Values);
  };
  host.handle('plugin:sql|load', (args) => args.db);
  host.handle('plugin:sql|select', run);
  host.handle('plugin:sql|execute', run);
  return { rows, events, notes };
}
