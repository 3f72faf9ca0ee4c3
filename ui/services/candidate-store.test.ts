// Both CandidateStore variants against one table of cases; the workspace one over an in-memory SQL host.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  createSessionMemoryCandidateStore,
  createWorkspaceCandidateStore,
  getCandidateStore,
} from './candidate-store';
import type { AnalysisSnapshot, CandidateStore } from './candidate-types';

// The statements the real host receives, written out independently of the store.
const LIST =
  'SELECT id, name, parent_a, parent_b, notes, source, review_status, tags, created_at, updated_at, analysis_json FROM candidates ORDER BY updated_at DESC';
const GET =
  'SELECT id, name, parent_a, parent_b, notes, source, review_status, tags, created_at, updated_at, analysis_json FROM candidates WHERE id = $1';
const NAME_TAKEN = 'SELECT id FROM candidates WHERE name = $1 COLLATE NOCASE';
const INSERT =
  'INSERT INTO candidates (id, name, parent_a, parent_b, notes, source, review_status, tags, created_at, updated_at, analysis_json) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)';
const UPDATE =
  'UPDATE candidates SET name = $1, notes = $2, review_status = $3, tags = $4, updated_at = $5 WHERE id = $6';
const DELETE = 'DELETE FROM candidates WHERE id = $1';
const COUNT = 'SELECT COUNT(*) AS count FROM candidates';

type Row = Record<string, string | null>;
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
const UNIQUE_NAME = 'UNIQUE constraint failed: candidates.name';

/** A desktop host whose SQL commands keep the candidates table in memory. */
function installSqlHost() {
  const rows: Row[] = [];
  const calls: { cmd: string; args: Record<string, unknown> }[] = [];
  const nameTaken = (name: unknown, except?: unknown) =>
    rows.some((row) => row.id !== except && nocase(row.name) === nocase(String(name)));
  const statements: Record<string, (values: Values) => unknown> = {
    [LIST]: () => [...rows].sort((a, b) => String(b.updated_at).localeCompare(String(a.updated_at))),
    [GET]: ([id]) => rows.filter((row) => row.id === id),
    [NAME_TAKEN]: ([name]) =>
      rows.filter((row) => nocase(row.name) === nocase(String(name))).map(({ id }) => ({ id })),
    [INSERT]: (values) => {
      if (nameTaken(values[1])) throw UNIQUE_NAME;
      rows.push(Object.fromEntries(COLUMNS.map((column, i) => [column, values[i] as string | null])));
      return [1, rows.length];
    },
    [UPDATE]: ([name, notes, status, tags, updated, id]) => {
      const row = rows.find((candidate) => candidate.id === id);
      if (!row) return [0, 0];
      if (nameTaken(name, id)) throw UNIQUE_NAME;
      Object.assign(row, { name, notes, review_status: status, tags, updated_at: updated });
      return [1, 0];
    },
    [DELETE]: ([id]) => {
      const at = rows.findIndex((row) => row.id === id);
      if (at >= 0) rows.splice(at, 1);
      return [at >= 0 ? 1 : 0, 0];
    },
    [COUNT]: () => [{ count: rows.length }],
  };
  const invoke = async (cmd: string, args: Record<string, unknown> = {}) => {
    calls.push({ cmd, args });
    if (cmd === 'plugin:sql|load') return args.db;
    const statement = statements[String(args.query)];
    if (!statement || args.db !== 'sqlite:tandura.db') throw `unexpected ${cmd}: ${String(args.query)}`;
    return statement(args.values as Values);
  };
  window.__TANDURA_HOST__ = { invoke, channel: () => 'channel' } as never;
  return { rows, calls };
}

interface Variant {
  kind: 'memory' | 'workspace';
  make(): { store: CandidateStore; rows?: Row[] };
}

const variants: Variant[] = [
  { kind: 'memory', make: () => ({ store: createSessionMemoryCandidateStore() }) },
  {
    kind: 'workspace',
    make: () => {
      const { rows } = installSqlHost();
      return { store: createWorkspaceCandidateStore(), rows };
    },
  },
];

const T0 = '2025-03-04T05:06:07.008Z';
const T1 = '2025-03-04T05:06:07.009Z';
const T2 = '2025-03-04T05:06:07.010Z';
const tick = () => vi.setSystemTime(Date.now() + 1);

const analysis: AnalysisSnapshot = {
  bundleVersion: 'final-v1',
  predictions: { GY: { value: 8512.25, units: 'kg/ha', interval: [1, 2] } },
  isHistoricalPair: false,
};

const pair = { parentA: 'A', parentB: 'B' };
const errorOf = (promise: Promise<unknown>) =>
  promise.then(
    () => 'no error',
    (error: Error) => ({ name: error.name, message: error.message }),
  );
const namesOf = async (store: CandidateStore) => (await store.list()).map((candidate) => candidate.name);

interface Case {
  behaviour: string;
  only?: Variant['kind'];
  run(store: CandidateStore, rows: Row[]): Promise<unknown>;
  expected: unknown;
  /** Where the two variants must differ. */
  workspace?: unknown;
}

const cases: Case[] = [
  {
    behaviour: 'stores a new candidate trimmed, with defaults, and in field order',
    run: async (store) => {
      const created = await store.create({
        name: '  Alpha  ',
        parentA: ' A ',
        parentB: 'B  ',
        notes: ' note ',
        tags: ['  pilot ', '', '   ', 'pilot'],
      });
      const stored = await store.get(created.id);
      return [
        Object.keys(created),
        { ...created, id: typeof created.id },
        stored?.updatedAt === created.updatedAt,
      ];
    },
    expected: [
      [
        'id',
        'name',
        'parentA',
        'parentB',
        'notes',
        'source',
        'reviewStatus',
        'tags',
        'createdAt',
        'updatedAt',
      ],
      {
        id: 'string',
        name: 'Alpha',
        parentA: 'A',
        parentB: 'B',
        notes: 'note',
        source: 'manual',
        reviewStatus: 'draft',
        tags: ['pilot', 'pilot'],
        createdAt: T0,
        updatedAt: T0,
      },
      true,
    ],
  },
  {
    behaviour: 'refuses a name that is blank after trimming',
    run: (store) => errorOf(store.create({ name: ' \t ', ...pair })),
    expected: { name: 'Error', message: 'Candidate name must not be empty.' },
  },
  {
    behaviour: 'refuses a name taken in another letter case, quoting the new spelling',
    run: async (store) => {
      await store.create({ name: ' Alpha ', ...pair });
      return [await errorOf(store.create({ name: '  ALPHA ', ...pair })), await store.count()];
    },
    expected: [
      { name: 'CandidateNameConflictError', message: 'A candidate named "ALPHA" already exists.' },
      1,
    ],
  },
  {
    behaviour: 'compares non-ASCII letter case in memory only',
    run: async (store) => {
      await store.create({ name: 'Étoile', ...pair });
      return errorOf(store.create({ name: 'étoile', ...pair }));
    },
    expected: { name: 'CandidateNameConflictError', message: 'A candidate named "étoile" already exists.' },
    workspace: 'no error',
  },
  {
    behaviour: 'merges an update, keeping the name when the new one is blank and notes untrimmed',
    run: async (store) => {
      const created = await store.create({ name: 'Alpha', ...pair, notes: 'old', tags: ['x'], analysis });
      tick();
      const updated = await store.update(created.id, { name: '   ', notes: ' raw ', reviewStatus: 'review' });
      tick();
      const renamed = await store.update(created.id, { name: ' Beta ', tags: [' y ', ''] });
      const stored = await store.get(created.id);
      return [updated, renamed, stored];
    },
    expected: [
      expect.objectContaining({
        name: 'Alpha',
        notes: ' raw ',
        reviewStatus: 'review',
        tags: ['x'],
        updatedAt: T1,
      }),
      expect.objectContaining({
        name: 'Beta',
        notes: ' raw ',
        tags: ['y'],
        createdAt: T0,
        updatedAt: T2,
        analysis,
      }),
      expect.objectContaining({
        name: 'Beta',
        parentA: 'A',
        notes: ' raw ',
        reviewStatus: 'review',
        tags: ['y'],
      }),
    ],
  },
  {
    behaviour: 'lists the most recently changed candidate first',
    run: async (store) => {
      const first = await store.create({ name: 'First', ...pair });
      tick();
      await store.create({ name: 'Second', ...pair });
      const before = await namesOf(store);
      tick();
      await store.update(first.id, { notes: 'touched' });
      return [before, await namesOf(store), await store.count()];
    },
    expected: [['Second', 'First'], ['First', 'Second'], 2],
  },
  {
    behaviour: 'orders changes within one millisecond by their sequence',
    only: 'memory',
    run: async (store) => {
      await store.create({ name: 'First', ...pair });
      const second = await store.create({ name: 'Second', ...pair });
      await store.create({ name: 'Third', ...pair });
      await store.update(second.id, {});
      return namesOf(store);
    },
    expected: ['Second', 'Third', 'First'],
  },
  {
    behaviour: 'answers unknown ids with null and false, and removes known ones',
    run: async (store) => {
      const kept = await store.create({ name: 'Kept', ...pair });
      const gone = await store.create({ name: 'Gone', ...pair });
      return [
        await store.get('missing'),
        await store.update('missing', { name: 'X' }),
        await store.remove('missing'),
        await store.remove(gone.id),
        await store.remove(gone.id),
        (await store.list()).map((candidate) => candidate.id).join() === kept.id,
        await store.count(),
      ];
    },
    expected: [null, null, false, true, false, true, 1],
  },
  {
    behaviour: 'keeps the saved analysis as it was when the caller changes its object later',
    run: async (store) => {
      const input = structuredClone(analysis);
      const created = await store.create({ name: 'Frozen', ...pair, analysis: input });
      input.predictions.GY.value = 1;
      return (await store.get(created.id))?.analysis;
    },
    expected: analysis,
  },
  {
    behaviour: 'renames onto a taken name only where the database guards names',
    run: async (store) => {
      await store.create({ name: 'Taken', ...pair });
      const other = await store.create({ name: 'Other', ...pair });
      return errorOf(store.update(other.id, { name: 'taken' }));
    },
    expected: 'no error',
    workspace: { name: 'Error', message: UNIQUE_NAME },
  },
  {
    behaviour: 'reads tags that are not a JSON array as no tags, and absent source and status as defaults',
    only: 'workspace',
    run: async (store, rows) => {
      const row = (id: string, tags: string | null): Row => ({
        id,
        name: id,
        parent_a: 'A',
        parent_b: 'B',
        notes: '',
        source: null,
        review_status: null,
        tags,
        created_at: T0,
        updated_at: T0,
        analysis_json: '',
      });
      rows.push(
        row('text', 'pilot, field'),
        row('object', '{"a":1}'),
        row('mixed', '[1,"x",true]'),
        row('null', null),
      );
      const byId = Object.fromEntries((await store.list()).map((candidate) => [candidate.id, candidate]));
      return [byId.text.tags, byId.object.tags, byId.mixed.tags, byId.null, 'analysis' in byId.text];
    },
    expected: [
      [],
      [],
      ['1', 'x', 'true'],
      expect.objectContaining({ source: 'manual', reviewStatus: 'draft', tags: [] }),
      false,
    ],
  },
];

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  delete window.__TANDURA_HOST__;
});

describe.each(variants)('the $kind candidate store', (variant) => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(T0));
  });

  it.each(cases.filter((item) => !item.only || item.only === variant.kind))('$behaviour', async (item) => {
    const { store, rows } = variant.make();
    const result = await item.run(store, rows ?? []);
    const expected = variant.kind === 'workspace' && 'workspace' in item ? item.workspace : item.expected;
    expect(result).toEqual(expected);
  });
});

describe('the workspace store on the wire', () => {
  it('opens the database on its first operation and sends each statement with its parameters', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(T0));
    const { calls } = installSqlHost();
    const store = createWorkspaceCandidateStore();
    expect(store.backend).toBe('sqlite-workspace');
    await Promise.resolve();
    expect(calls).toEqual([]);

    const created = await store.create({
      name: ' Pair ',
      parentA: 'A',
      parentB: 'B',
      source: 'cross-lab',
      reviewStatus: 'review',
      tags: ['t'],
      analysis,
    });
    tick();
    await store.update(created.id, { notes: 'n' });
    await store.remove(created.id);
    await store.count();
    await store.list();

    const db = 'sqlite:tandura.db';
    expect(calls).toEqual([
      { cmd: 'plugin:sql|load', args: { db } },
      { cmd: 'plugin:sql|select', args: { db, query: NAME_TAKEN, values: ['Pair'] } },
      {
        cmd: 'plugin:sql|execute',
        args: {
          db,
          query: INSERT,
          values: [
            created.id,
            'Pair',
            'A',
            'B',
            '',
            'cross-lab',
            'review',
            '["t"]',
            T0,
            T0,
            JSON.stringify(analysis),
          ],
        },
      },
      { cmd: 'plugin:sql|select', args: { db, query: GET, values: [created.id] } },
      {
        cmd: 'plugin:sql|execute',
        args: { db, query: UPDATE, values: ['Pair', 'n', 'review', '["t"]', T1, created.id] },
      },
      { cmd: 'plugin:sql|execute', args: { db, query: DELETE, values: [created.id] } },
      { cmd: 'plugin:sql|select', args: { db, query: COUNT, values: [] } },
      { cmd: 'plugin:sql|select', args: { db, query: LIST, values: [] } },
    ]);
  });

  it('uses a handle given at construction without opening one', async () => {
    const { calls } = installSqlHost();
    await createWorkspaceCandidateStore('sqlite:tandura.db').count();
    expect(calls.map((call) => call.cmd)).toEqual(['plugin:sql|select']);
  });

  it('passes host failures on as errors with the host text, and opens again after a failed open', async () => {
    const { calls } = installSqlHost();
    const host = window.__TANDURA_HOST__!;
    const invoke = host.invoke;
    host.invoke = vi.fn(async () => {
      throw 'unable to open database file';
    }) as never;
    const store = createWorkspaceCandidateStore();
    await expect(store.list()).rejects.toThrow(new Error('unable to open database file'));
    host.invoke = invoke;
    await expect(store.list()).resolves.toEqual([]);
    expect(calls.map((call) => call.cmd)).toEqual(['plugin:sql|load', 'plugin:sql|select']);
  });

  it('fails a read whose analysis text is not JSON', async () => {
    const { rows } = installSqlHost();
    const store = createWorkspaceCandidateStore();
    const created = await store.create({ name: 'Broken', ...pair });
    rows[0].analysis_json = '{not json';
    await expect(store.get(created.id)).rejects.toThrow(SyntaxError);
  });
});

describe('identifiers and the page store', () => {
  it('makes random UUIDs, or the time-and-random form where the platform has none', async () => {
    const uuid = (await createSessionMemoryCandidateStore().create({ name: 'U', ...pair })).id;
    expect(uuid).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);

    vi.stubGlobal('crypto', {});
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(T0));
    vi.spyOn(Math, 'random').mockReturnValue(0.5);
    const fallback = (await createSessionMemoryCandidateStore().create({ name: 'F', ...pair })).id;
    expect(fallback).toBe(`c-${Date.parse(T0).toString(16)}-80000000`);
  });

  it('chooses session memory once without a host and keeps that choice', () => {
    const store = getCandidateStore();
    expect(store.backend).toBe('session-memory');
    installSqlHost();
    expect(getCandidateStore()).toBe(store);
  });

  it('chooses the workspace database when the page runs inside the host', async () => {
    vi.resetModules();
    installSqlHost();
    const fresh = await import('./candidate-store');
    expect(fresh.getCandidateStore().backend).toBe('sqlite-workspace');
  });
});
