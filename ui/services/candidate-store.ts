// The page's one CandidateStore: the workspace database under the host, session memory in a plain browser.
import {
  CandidateNameConflictError,
  type AnalysisSnapshot,
  type Candidate,
  type CandidateEvent,
  type CandidateInput,
  type CandidateStore,
  type CandidateUpdate,
} from './candidate-types';
import { isHostError, type HostClient } from '@/host/host';
import { workspaceSql, type SqlValue } from './workspace-sql-client';

export const SESSION_MEMORY_BACKEND = 'session-memory';
export const WORKSPACE_BACKEND = 'sqlite-workspace';
export const EMPTY_NAME_MESSAGE = 'Candidate name must not be empty.';
/** The SQL facility's code for a write its UNIQUE constraint refused. */
const UNIQUE_VIOLATION = 'unique_violation';

const COLUMNS =
  'id, name, parent_a, parent_b, notes, source, review_status, tags, created_at, updated_at, analysis_json';

export const STATEMENTS = {
  list: `SELECT ${COLUMNS} FROM candidates ORDER BY updated_at DESC`,
  get: `SELECT ${COLUMNS} FROM candidates WHERE id = $1`,
  insert: `INSERT INTO candidates (${COLUMNS}) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)`,
  update:
    'UPDATE candidates SET name = $1, notes = $2, review_status = $3, tags = $4, updated_at = $5 WHERE id = $6',
  remove: 'DELETE FROM candidates WHERE id = $1',
  count: 'SELECT COUNT(*) AS count FROM candidates',
  nameTaken: 'SELECT id FROM candidates WHERE name = $1 COLLATE NOCASE',
  byPair: `SELECT ${COLUMNS} FROM candidates WHERE (parent_a = $1 AND parent_b = $2) OR (parent_a = $2 AND parent_b = $1) ORDER BY updated_at DESC`,
  replaceAnalysis: 'UPDATE candidates SET analysis_json = $1, updated_at = $2 WHERE id = $3',
  // The workspace's triggers write the history; the store only reads it.
  events: 'SELECT candidate_id, kind, old_value, new_value, at FROM candidate_events ORDER BY at, id',
  eventsOf:
    'SELECT candidate_id, kind, old_value, new_value, at FROM candidate_events WHERE candidate_id = $1 ORDER BY at, id',
} as const;

/** A random UUID where the platform makes one (secure contexts only), else "c-{time}-{random}". */
export function newCandidateId(): string {
  const crypto = globalThis.crypto;
  if (typeof crypto?.randomUUID === 'function') return crypto.randomUUID();
  const random = Math.random().toString(16).slice(2, 10).padEnd(8, '0');
  return `c-${Date.now().toString(16)}-${random}`;
}

const now = () => new Date().toISOString();

function cleanTags(tags: readonly string[]): string[] {
  return tags.map((tag) => String(tag).trim()).filter((tag) => tag !== '');
}

/**
 * A name as the uniqueness rule compares it: SQLite's NOCASE folds only the ASCII letters A to Z, and the
 * session store folds the same way, so a name is taken or free alike in both.
 */
export function foldNameCase(name: string): string {
  return name.replace(/[A-Z]/g, (letter) => letter.toLowerCase());
}

function trimmedName(name: string): string {
  const trimmed = (name ?? '').trim();
  if (!trimmed) throw new Error(EMPTY_NAME_MESSAGE);
  return trimmed;
}

function buildCandidate(input: CandidateInput, name: string, id: string, timestamp: string): Candidate {
  const candidate: Candidate = {
    id,
    name,
    parentA: input.parentA.trim(),
    parentB: input.parentB.trim(),
    notes: (input.notes ?? '').trim(),
    source: input.source ?? 'manual',
    reviewStatus: input.reviewStatus ?? 'draft',
    tags: cleanTags(input.tags ?? []),
    createdAt: timestamp,
    updatedAt: timestamp,
  };
  if (input.analysis != null) candidate.analysis = input.analysis;
  return candidate;
}

function merge(candidate: Candidate, changes: CandidateUpdate): Candidate {
  const name = changes.name?.trim();
  return {
    ...candidate,
    name: name ? name : candidate.name,
    notes: changes.notes !== undefined ? changes.notes : candidate.notes,
    reviewStatus: changes.reviewStatus !== undefined ? changes.reviewStatus : candidate.reviewStatus,
    tags: Array.isArray(changes.tags) ? cleanTags(changes.tags) : candidate.tags,
    updatedAt: now(),
  };
}

function copy(candidate: Candidate): Candidate {
  return structuredClone(candidate);
}

function samePair(candidate: Candidate, parentA: string, parentB: string): boolean {
  return (
    (candidate.parentA === parentA && candidate.parentB === parentB) ||
    (candidate.parentA === parentB && candidate.parentB === parentA)
  );
}

/** The history entries a change makes; the workspace database's triggers keep the same record. */
function changeEvents(before: Candidate, after: Candidate): CandidateEvent[] {
  const at = after.updatedAt;
  const event = (kind: string, from: string | null, to: string | null) => ({
    candidateId: after.id,
    kind,
    from,
    to,
    at,
  });
  const events: CandidateEvent[] = [];
  if (before.reviewStatus !== after.reviewStatus) {
    events.push(event('status', before.reviewStatus, after.reviewStatus));
  }
  if (before.notes !== after.notes) events.push(event('notes', before.notes, after.notes));
  const tagsBefore = JSON.stringify(before.tags);
  const tagsAfter = JSON.stringify(after.tags);
  if (tagsBefore !== tagsAfter) events.push(event('tags', tagsBefore, tagsAfter));
  if (JSON.stringify(before.analysis ?? null) !== JSON.stringify(after.analysis ?? null)) {
    events.push(event('analysis', null, null));
  }
  return events;
}

/** Candidates kept for the life of the page only. */
export function createSessionMemoryCandidateStore(): CandidateStore {
  const records = new Map<string, Candidate>();
  const sequences = new Map<string, number>();
  const history: CandidateEvent[] = [];
  let seq = 0;

  /** The database's uniqueness rule, kept in memory: no two candidates share a name up to ASCII case. */
  const refuseTakenName = (name: string, except?: string) => {
    const folded = foldNameCase(name);
    for (const existing of records.values()) {
      if (existing.id !== except && foldNameCase(existing.name) === folded) {
        throw new CandidateNameConflictError(name, existing.id);
      }
    }
  };

  const keep = (candidate: Candidate) => {
    records.set(candidate.id, candidate);
    seq += 1;
    sequences.set(candidate.id, seq);
  };

  async function list(): Promise<Candidate[]> {
    // Sequence numbers, not timestamps, decide: two changes can share a millisecond.
    return [...records.values()]
      .sort((a, b) => {
        const bySequence = (sequences.get(b.id) ?? 0) - (sequences.get(a.id) ?? 0);
        if (bySequence !== 0) return bySequence;
        return a.updatedAt < b.updatedAt ? 1 : a.updatedAt > b.updatedAt ? -1 : 0;
      })
      .map(copy);
  }

  return {
    backend: SESSION_MEMORY_BACKEND,

    list,

    async get(id) {
      const candidate = records.get(id);
      return candidate ? copy(candidate) : null;
    },

    async create(input) {
      const name = trimmedName(input.name);
      refuseTakenName(name);
      const candidate = copy(buildCandidate(input, name, newCandidateId(), now()));
      keep(candidate);
      history.push({
        candidateId: candidate.id,
        kind: 'created',
        from: null,
        to: candidate.reviewStatus,
        at: candidate.createdAt,
      });
      return copy(candidate);
    },

    async update(id, changes) {
      const candidate = records.get(id);
      if (!candidate) return null;
      const merged = copy(merge(candidate, changes));
      refuseTakenName(merged.name, id);
      keep(merged);
      history.push(...changeEvents(candidate, merged));
      return copy(merged);
    },

    async remove(id) {
      sequences.delete(id);
      for (let at = history.length - 1; at >= 0; at -= 1) {
        if (history[at].candidateId === id) history.splice(at, 1);
      }
      return records.delete(id);
    },

    async count() {
      return records.size;
    },

    async findByPair(parentA, parentB) {
      return (await list()).filter((candidate) => samePair(candidate, parentA, parentB));
    },

    async replaceAnalysis(id, analysis) {
      const candidate = records.get(id);
      if (!candidate) return null;
      const replaced = copy({ ...candidate, analysis, updatedAt: now() });
      keep(replaced);
      history.push(...changeEvents(candidate, replaced));
      return copy(replaced);
    },

    async events(candidateId) {
      return history
        .filter((event) => candidateId === undefined || event.candidateId === candidateId)
        .map((event) => ({ ...event }));
    },
  };
}

interface CandidateRow {
  id: string;
  name: string;
  parent_a: string;
  parent_b: string;
  notes: string;
  source: string | null;
  review_status: string | null;
  tags: string | null;
  created_at: string;
  updated_at: string;
  analysis_json: string | null;
}

function parseTags(text: string | null): string[] {
  let value: unknown;
  try {
    value = JSON.parse(text ?? '[]');
  } catch {
    return [];
  }
  return Array.isArray(value) ? value.map((tag) => String(tag)) : [];
}

/** A row of the workspace `candidate_events` table (the review history) as a select returns it. */
export interface EventRow {
  candidate_id: string;
  kind: string;
  old_value: string | null;
  new_value: string | null;
  at: string;
}

function rowToEvent(row: EventRow): CandidateEvent {
  return {
    candidateId: row.candidate_id,
    kind: row.kind,
    from: row.old_value,
    to: row.new_value,
    at: row.at,
  };
}

export function rowToCandidate(row: CandidateRow): Candidate {
  const candidate: Candidate = {
    id: row.id,
    name: row.name,
    parentA: row.parent_a,
    parentB: row.parent_b,
    notes: row.notes,
    source: row.source ?? 'manual',
    reviewStatus: row.review_status ?? 'draft',
    tags: parseTags(row.tags),
    createdAt: row.created_at,
    updatedAt: row.updated_at,
  };
  // Unreadable analysis text fails the read: a saved justification must not silently vanish.
  if (row.analysis_json) candidate.analysis = JSON.parse(row.analysis_json) as AnalysisSnapshot;
  return candidate;
}

/**
 * Candidates in the workspace database, through the host's SQL commands. Nothing is sent before the
 * first operation; a handle given here is used as it is and never opened by the store.
 */
export function createWorkspaceCandidateStore(host: HostClient, handle?: string): CandidateStore {
  const sql = workspaceSql(host);
  let database: Promise<string> | undefined;

  function open(): Promise<string> {
    if (!database) {
      const opening = handle !== undefined ? Promise.resolve(handle) : sql.load();
      database = opening;
      // A database that could not be opened is asked for again by the next operation.
      opening.catch(() => {
        if (database === opening) database = undefined;
      });
    }
    return database;
  }

  async function select<Row>(query: string, values: SqlValue[]): Promise<Row[]> {
    return sql.select<Row>(await open(), query, values);
  }

  async function execute(query: string, values: SqlValue[]): Promise<[number, number]> {
    return sql.execute(await open(), query, values);
  }

  /** Writes a row whose name the table's UNIQUE rule guards; a refusal by that rule is the name conflict. */
  async function writeNamed(name: string, query: string, values: SqlValue[]): Promise<[number, number]> {
    try {
      return await execute(query, values);
    } catch (failure) {
      if (!isHostError(failure, UNIQUE_VIOLATION)) throw failure;
      // Looked up only once refused, so the conflict can name the candidate that holds the name.
      const holder = await select<{ id: string }>(STATEMENTS.nameTaken, [name]).catch(() => []);
      throw new CandidateNameConflictError(name, holder[0]?.id);
    }
  }

  async function get(id: string): Promise<Candidate | null> {
    const rows = await select<CandidateRow>(STATEMENTS.get, [id]);
    return rows.length > 0 ? rowToCandidate(rows[0]) : null;
  }

  return {
    backend: WORKSPACE_BACKEND,

    async list() {
      const rows = await select<CandidateRow>(STATEMENTS.list, []);
      return rows.map(rowToCandidate);
    },

    get,

    async create(input) {
      const name = trimmedName(input.name);
      const id = newCandidateId();
      const timestamp = now();
      const candidate = buildCandidate(input, name, id, timestamp);
      await writeNamed(name, STATEMENTS.insert, [
        candidate.id,
        candidate.name,
        candidate.parentA,
        candidate.parentB,
        candidate.notes,
        candidate.source,
        candidate.reviewStatus,
        JSON.stringify(candidate.tags),
        candidate.createdAt,
        candidate.updatedAt,
        candidate.analysis ? JSON.stringify(candidate.analysis) : null,
      ]);
      return candidate;
    },

    async update(id, changes) {
      const candidate = await get(id);
      if (!candidate) return null;
      const merged = merge(candidate, changes);
      const [affected] = await writeNamed(merged.name, STATEMENTS.update, [
        merged.name,
        merged.notes,
        merged.reviewStatus,
        JSON.stringify(merged.tags),
        merged.updatedAt,
        merged.id,
      ]);
      // Deleted between the read and the write: nothing was changed, and the caller must not hear otherwise.
      return affected > 0 ? merged : null;
    },

    async remove(id) {
      const [affected] = await execute(STATEMENTS.remove, [id]);
      return affected > 0;
    },

    async count() {
      const rows = await select<{ count: number | string }>(STATEMENTS.count, []);
      return rows.length > 0 ? Number(rows[0].count) : 0;
    },

    async findByPair(parentA, parentB) {
      const rows = await select<CandidateRow>(STATEMENTS.byPair, [parentA.trim(), parentB.trim()]);
      return rows.map(rowToCandidate);
    },

    async replaceAnalysis(id, analysis) {
      const candidate = await get(id);
      if (!candidate) return null;
      const replaced: Candidate = { ...candidate, analysis, updatedAt: now() };
      const [affected] = await execute(STATEMENTS.replaceAnalysis, [
        JSON.stringify(analysis),
        replaced.updatedAt,
        id,
      ]);
      return affected > 0 ? replaced : null;
    },

    async events(candidateId) {
      const rows =
        candidateId === undefined
          ? await select<EventRow>(STATEMENTS.events, [])
          : await select<EventRow>(STATEMENTS.eventsOf, [candidateId]);
      return rows.map(rowToEvent);
    },
  };
}

/** The workspace database when a host is behind `host`, session memory in a plain browser. */
export function createCandidateStore(host: HostClient): CandidateStore {
  return host.available ? createWorkspaceCandidateStore(host) : createSessionMemoryCandidateStore();
}
