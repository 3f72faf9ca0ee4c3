// Both CandidateStore variants against one table of cases; the workspace one over an in-memory SQL host.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeHost } from '@/test-support/fake-host';
import {
  STATEMENT,
  WORKSPACE_DB,
  withWorkspaceDatabase,
  type Row,
} from '@/test-support/fake-workspace-database';
import {
  createCandidateStore,
  createSessionMemoryCandidateStore,
  createWorkspaceCandidateStore,
} from './candidate-store';
import type { AnalysisSnapshot, CandidateStore } from './candidate-types';
import { createHostClient } from '@/host/host';

/** A host whose SQL commands keep the candidates table in memory. */
function sqlHost() {
  const host = fakeHost();
  const { rows } = withWorkspaceDatabase(host);
  return { host, rows, calls: host.calls };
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
      const { host, rows } = sqlHost();
      return { store: createWorkspaceCandidateStore(host.client), rows };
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
    behaviour:
      'folds only the ASCII letters, as SQLite does, so names differing in other letters are distinct',
    run: async (store) => {
      await store.create({ name: 'Étoile', ...pair });
      return [await errorOf(store.create({ name: 'étoile', ...pair })), await store.count()];
    },
    expected: ['no error', 2],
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
    behaviour: 'refuses a rename onto a taken name as a name conflict and keeps the old name',
    run: async (store) => {
      await store.create({ name: 'Taken', ...pair });
      const other = await store.create({ name: 'Other', ...pair });
      return [await errorOf(store.update(other.id, { name: ' TAKEN ' })), (await store.get(other.id))?.name];
    },
    expected: [
      { name: 'CandidateNameConflictError', message: 'A candidate named "TAKEN" already exists.' },
      'Other',
    ],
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
});

describe.each(variants)('the $kind candidate store', (variant) => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(T0));
  });

  it.each(cases.filter((item) => !item.only || item.only === variant.kind))('$behaviour', async (item) => {
    const { store, rows } = variant.make();
    const result = await item.run(store, rows ?? []);
    expect(result).toEqual(item.expected);
  });
});

describe('the workspace store on the wire', () => {
  it('opens the database on its first operation and sends each statement with its parameters', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(T0));
    const { host, calls } = sqlHost();
    const store = createWorkspaceCandidateStore(host.client);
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

    const db = WORKSPACE_DB;
    expect(calls).toEqual([
      { command: 'plugin:sql|load', args: { db } },
      {
        command: 'plugin:sql|execute',
        args: {
          db,
          query: STATEMENT.insert,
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
      { command: 'plugin:sql|select', args: { db, query: STATEMENT.get, values: [created.id] } },
      {
        command: 'plugin:sql|execute',
        args: { db, query: STATEMENT.update, values: ['Pair', 'n', 'review', '["t"]', T1, created.id] },
      },
      { command: 'plugin:sql|execute', args: { db, query: STATEMENT.remove, values: [created.id] } },
      { command: 'plugin:sql|select', args: { db, query: STATEMENT.count, values: [] } },
      { command: 'plugin:sql|select', args: { db, query: STATEMENT.list, values: [] } },
    ]);
  });

  it('uses a handle given at construction without opening one', async () => {
    const { host, calls } = sqlHost();
    await createWorkspaceCandidateStore(host.client, WORKSPACE_DB).count();
    expect(calls.map((call) => call.command)).toEqual(['plugin:sql|select']);
  });

  it('passes host failures on as HostErrors with the host text, and opens again after a failed open', async () => {
    const { host, calls } = sqlHost();
    host.handle('plugin:sql|load', () => {
      throw 'unable to open database file';
    });
    const store = createWorkspaceCandidateStore(host.client);
    await expect(store.list()).rejects.toMatchObject({
      name: 'HostError',
      command: 'plugin:sql|load',
      message: 'unable to open database file',
    });
    host.handle('plugin:sql|load', (args) => args.db);
    await expect(store.list()).resolves.toEqual([]);
    expect(calls.map((call) => call.command)).toEqual([
      'plugin:sql|load',
      'plugin:sql|load',
      'plugin:sql|select',
    ]);
  });

  it('takes only the name rule refusal for a name conflict and passes any other refusal on', async () => {
    const { host } = sqlHost();
    const store = createWorkspaceCandidateStore(host.client);
    host.handle('plugin:sql|execute', () => {
      throw { code: 'busy', message: 'database is locked' };
    });
    await expect(store.create({ name: 'Pair', ...pair })).rejects.toMatchObject({
      name: 'HostError',
      command: 'plugin:sql|execute',
      code: 'busy',
      message: 'database is locked',
    });
  });

  it('answers null, never the candidate, when it was deleted between the read and the write', async () => {
    const { host } = sqlHost();
    const store = createWorkspaceCandidateStore(host.client);
    const created = await store.create({ name: 'Gone', ...pair });
    // Another window deletes the row after this store has read it: the write changes nothing.
    host.handle('plugin:sql|execute', () => [0, 0]);
    expect(await store.replaceAnalysis(created.id, analysis)).toBeNull();
    expect(await store.update(created.id, { notes: 'n' })).toBeNull();
  });

  it('fails a read whose analysis text is not JSON', async () => {
    const { host, rows } = sqlHost();
    const store = createWorkspaceCandidateStore(host.client);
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

  it('keeps candidates in session memory without a host and in the workspace database with one', () => {
    expect(createCandidateStore(createHostClient(undefined)).backend).toBe('session-memory');
    expect(createCandidateStore(sqlHost().host.client).backend).toBe('sqlite-workspace');
  });
});
