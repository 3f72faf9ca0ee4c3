// Research notes on a parent pair, kept in the workspace database (session memory in a plain browser).
import type { HostClient } from '@/host/host';
import { workspaceSql, type SqlValue } from './workspace-sql-client';

export interface ResearchNote {
  id: number;
  /** The pair in the stored order: the smaller id first, so A × B and B × A share their notes. */
  parentA: string;
  parentB: string;
  text: string;
  createdAt: string;
}

export interface ResearchNoteStore {
  /** The pair's notes, newest first; the order of the two ids does not matter. */
  forPair(parentA: string, parentB: string): Promise<ResearchNote[]>;
  /** Keeps a note on the pair; the text is trimmed and must not be empty. */
  add(parentA: string, parentB: string, text: string): Promise<ResearchNote>;
  /** Every note, by pair and then oldest first. */
  all(): Promise<ResearchNote[]>;
}

export const EMPTY_NOTE_MESSAGE = 'A research note must not be empty.';
export const NOTE_LIMIT = 2000;

// The database puts the pair in order (min/max compare as its CHECK does), so no caller can store it the
// other way round.
export const NOTE_STATEMENTS = {
  add: 'INSERT INTO notes (parent_a, parent_b, text, created_at) VALUES (min($1, $2), max($1, $2), $3, $4)',
  forPair:
    'SELECT id, parent_a, parent_b, text, created_at FROM notes WHERE parent_a = min($1, $2) AND parent_b = max($1, $2) ORDER BY created_at DESC, id DESC',
  all: 'SELECT id, parent_a, parent_b, text, created_at FROM notes ORDER BY parent_a, parent_b, created_at, id',
} as const;

/** A row of the workspace `notes` table as a select returns it. */
export interface NoteRow {
  id: number;
  parent_a: string;
  parent_b: string;
  text: string;
  created_at: string;
}

function rowToNote(row: NoteRow): ResearchNote {
  return {
    id: Number(row.id),
    parentA: row.parent_a,
    parentB: row.parent_b,
    text: row.text,
    createdAt: row.created_at,
  };
}

function noteText(text: string): string {
  const trimmed = (text ?? '').trim();
  if (!trimmed) throw new Error(EMPTY_NOTE_MESSAGE);
  return trimmed;
}

function ordered(a: string, b: string): [string, string] {
  return a < b ? [a, b] : [b, a];
}

export function createWorkspaceNoteStore(host: HostClient): ResearchNoteStore {
  const sql = workspaceSql(host);
  let database: Promise<string> | undefined;
  const open = () => {
    if (!database) {
      const opening = sql.load();
      database = opening;
      opening.catch(() => {
        if (database === opening) database = undefined;
      });
    }
    return database;
  };
  const select = async (query: string, values: SqlValue[]) =>
    (await sql.select<NoteRow>(await open(), query, values)).map(rowToNote);

  return {
    forPair: (parentA, parentB) => select(NOTE_STATEMENTS.forPair, [parentA.trim(), parentB.trim()]),
    async add(parentA, parentB, text) {
      const kept = noteText(text);
      const createdAt = new Date().toISOString();
      const [, id] = await sql.execute(await open(), NOTE_STATEMENTS.add, [
        parentA.trim(),
        parentB.trim(),
        kept,
        createdAt,
      ]);
      const [a, b] = ordered(parentA.trim(), parentB.trim());
      return { id, parentA: a, parentB: b, text: kept, createdAt };
    },
    all: () => select(NOTE_STATEMENTS.all, []),
  };
}

export function createSessionMemoryNoteStore(): ResearchNoteStore {
  const notes: ResearchNote[] = [];
  return {
    async forPair(parentA, parentB) {
      const [a, b] = ordered(parentA.trim(), parentB.trim());
      return notes
        .filter((note) => note.parentA === a && note.parentB === b)
        .reverse()
        .map((note) => ({ ...note }));
    },
    async add(parentA, parentB, text) {
      const [a, b] = ordered(parentA.trim(), parentB.trim());
      const note = {
        id: notes.length + 1,
        parentA: a,
        parentB: b,
        text: noteText(text),
        createdAt: new Date().toISOString(),
      };
      notes.push(note);
      return { ...note };
    },
    async all() {
      return [...notes]
        .sort(
          (x, y) =>
            (x.parentA + '\u0000' + x.parentB).localeCompare(y.parentA + '\u0000' + y.parentB) || x.id - y.id,
        )
        .map((note) => ({ ...note }));
    },
  };
}

export function createNoteStore(host: HostClient): ResearchNoteStore {
  return host.available ? createWorkspaceNoteStore(host) : createSessionMemoryNoteStore();
}
