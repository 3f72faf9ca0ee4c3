// Programmes through serve mode: importing the small exported programme with its progress, cancelling, refusing
// files outside the import folder, switching with a workspace of its own each, and removal.
import assert from 'node:assert/strict';
import { appendFileSync, existsSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { appPath, startServe } from './support/serve.mjs';

const DB = 'sqlite:tandura.db';
const PROGRESS = 'tandura://import-progress';
const CHANNEL = 4141;
// Written by the build: `tandura-simulate --small --export` (300 lines, 200 genotyped, 2,000 markers).
const fixture = path.resolve(path.dirname(appPath()), '../data/small-programme');
const files = {
  pedigree: path.join(fixture, 'pedigree.csv'),
  phenotypes: path.join(fixture, 'phenotypes.csv'),
  genotypes: path.join(fixture, 'genotypes.vcf.gz'),
  map: path.join(fixture, 'map.csv'),
};

function rejection(promise) {
  return promise.then(
    (value) => assert.fail(`expected a refusal, got ${JSON.stringify(value)}`),
    (error) => error,
  );
}

async function saveCandidate(host, id) {
  const now = '2026-12-15T08:30:00.000Z';
  await host.invoke('plugin:sql|execute', {
    db: DB,
    query:
      'INSERT INTO candidates (id, name, parent_a, parent_b, notes, source, review_status, tags, created_at, ' +
      'updated_at, analysis_json) VALUES ($1, $1, $2, $3, $4, $5, $6, $7, $8, $8, NULL)',
    values: [id, 'A', 'B', '', 'manual', 'draft', '[]', now],
  });
}

async function candidateIds(host) {
  const rows = await host.invoke('plugin:sql|select', {
    db: DB,
    query: 'SELECT id FROM candidates ORDER BY id',
    values: [],
  });
  return rows.map((row) => row.id);
}

// The import's events in order, and a way to wait for one that matches.
async function followImports(host) {
  const events = [];
  const waiters = [];
  const stream = await host.subscribe((message) => {
    if (message.channel !== CHANNEL) return;
    events.push(message.payload);
    for (const waiter of [...waiters]) {
      if (waiter.match(message.payload)) {
        waiters.splice(waiters.indexOf(waiter), 1);
        waiter.resolve(message.payload);
      }
    }
  });
  await host.invoke('plugin:event|listen', { event: PROGRESS, handler: `__CHANNEL__:${CHANNEL}` });
  return {
    events,
    close: () => stream.close(),
    next(match) {
      const seen = events.find(match);
      if (seen) return Promise.resolve(seen);
      return new Promise((resolve) => waiters.push({ match, resolve }));
    },
  };
}

async function engineMetadata(host) {
  let answered;
  const answer = new Promise((resolve) => {
    answered = resolve;
  });
  const stream = await host.subscribe((m) => {
    if (m.channel === 88 && m.event === 'Stdout') answered(JSON.parse(m.payload));
  });
  const pid = await host.invoke('plugin:shell|spawn', {
    program: 'binaries/tandura-final-v1',
    args: [],
    options: { sidecar: true },
    onEvent: '__CHANNEL__:88',
  });
  const request = { protocol_version: '1.0.0', request_id: 'meta', operation: 'metadata' };
  await host.invoke('plugin:shell|stdin_write', { pid, buffer: `${JSON.stringify(request)}\n` });
  const line = await answer;
  await host.invoke('plugin:shell|kill', { cmd: 'killChild', pid });
  stream.close();
  return line.result;
}

describe(
  'programmes in serve mode',
  { skip: !existsSync(files.genotypes) && 'small programme not exported' },
  () => {
    let host;
    let imports;
    let importedId;
    const dataDir = mkdtempSync(path.join(tmpdir(), 'tandura-programmes-data-'));
    const configDir = mkdtempSync(path.join(tmpdir(), 'tandura-programmes-config-'));
    const programmesDir = path.join(dataDir, 'tandura', 'programmes');

    before(async () => {
      host = await startServe({ dataDir, configDir, args: ['--import-root', fixture] });
      imports = await followImports(host);
    });
    after(async () => {
      imports?.close();
      await host?.stop();
      rmSync(dataDir, { recursive: true, force: true });
      rmSync(configDir, { recursive: true, force: true });
    });

    test('at first only the sample is there, and it is active', async () => {
      const list = await host.invoke('programme_list');
      assert.equal(list.length, 1);
      assert.equal(list[0].id, 'sample');
      assert.equal(list[0].name, 'Sample programme (simulated)');
      assert.equal(list[0].active, true);
      assert.equal(list[0].builtin, true);
      assert.ok(list[0].counts.lines > 10000);
    });

    test('files outside the import folder are refused, and nothing starts', async () => {
      const outside = [
        { ...files, pedigree: '/etc/passwd' },
        { ...files, genotypes: path.join(fixture, '..', 'genotypes.bin') },
        { ...files, map: 'map.csv' },
      ];
      for (const args of outside) {
        const refused = await rejection(host.invoke('programme_import_start', { name: 'Outside', ...args }));
        assert.match(refused, /refused|absolute|cannot open/);
      }
      assert.match(
        await rejection(host.invoke('programme_import_start', { name: '  ', ...files })),
        /needs a name/,
      );
      assert.equal(imports.events.length, 0);
      assert.equal((await host.invoke('programme_list')).length, 1);
      // Serve mode has no dialog to choose files in.
      assert.equal(
        (await rejection(host.invoke('programme_pick_files', { role: 'pedigree' }))).code,
        'unavailable',
      );
    });

    test('a cancelled import leaves no folder and no list entry', async () => {
      const importId = await host.invoke('programme_import_start', { name: 'Cancelled', ...files });
      await imports.next((e) => e.import_id === importId && e.stage !== undefined);
      await host.invoke('programme_import_cancel', { import_id: importId });
      const end = await imports.next((e) => e.import_id === importId && e.outcome !== undefined);
      assert.equal(end.outcome, 'cancelled');
      assert.equal(end.programme_id, undefined);
      assert.deepEqual(existsSync(programmesDir) ? readdirSync(programmesDir) : [], []);
      assert.equal((await host.invoke('programme_list')).length, 1);
      assert.match(
        await rejection(host.invoke('programme_import_cancel', { import_id: importId })),
        /no import/,
      );
    });

    test('an import reports every stage in order and ends with the report and a new programme', async () => {
      const importId = await host.invoke('programme_import_start', { name: 'Small programme', ...files });
      const end = await imports.next((e) => e.import_id === importId && e.outcome !== undefined);
      assert.equal(end.outcome, 'done', end.message);
      importedId = end.programme_id;
      assert.match(importedId, /^small-programme-[0-9a-f]{6}$/);
      assert.equal(end.report.counts.lines, 300);
      assert.equal(end.report.counts.markers.kept, 1032);

      const stages = imports.events
        .filter((e) => e.import_id === importId && e.stage !== undefined)
        .map((e) => e.stage);
      const order = [
        'read_pedigree',
        'read_phenotypes',
        'read_genotypes',
        'read_map',
        'check',
        'build_database',
      ];
      assert.deepEqual(
        [...new Set(stages)].filter((s) => order.includes(s)),
        order,
      );
      assert.ok(stages.includes('train') && stages.at(-1) === 'finish', stages.join(' '));
      for (const e of imports.events.filter((e) => e.import_id === importId && e.stage)) {
        assert.ok(e.done <= e.total || e.total === 0, JSON.stringify(e));
      }

      const list = await host.invoke('programme_list');
      assert.deepEqual(
        list.map((p) => [p.id, p.active]),
        [
          ['sample', true],
          [importedId, false],
        ],
      );
      assert.equal(list[1].name, 'Small programme');
      assert.equal(list[1].counts.lines, 300);
      assert.ok(list[1].validation.GY);
    });

    test('switching serves the programme’s own reference data, model and workspace, and back again', async () => {
      await saveCandidate(host, 'sample-candidate');
      assert.equal((await engineMetadata(host)).input_markers, 20000);

      assert.equal(await host.invoke('programme_activate', { id: importedId }), importedId);
      const snapshot = await host.invoke('reference_snapshot');
      assert.equal(snapshot.lines.length, 300);
      assert.equal((await engineMetadata(host)).input_markers, 1032);
      assert.deepEqual(await candidateIds(host), []);
      await saveCandidate(host, 'imported-candidate');

      assert.equal(await host.invoke('programme_activate', { id: 'sample' }), 'sample');
      assert.ok((await host.invoke('reference_snapshot')).lines.length > 10000);
      assert.deepEqual(await candidateIds(host), ['sample-candidate']);

      assert.equal(await host.invoke('programme_activate', { id: importedId }), importedId);
      assert.deepEqual(await candidateIds(host), ['imported-candidate']);
      assert.match(
        await rejection(host.invoke('programme_activate', { id: '../../etc' })),
        /no programme has the id/,
      );
      assert.equal((await host.invoke('programme_list')).find((p) => p.active).id, importedId);
    });

    test('the active programme survives a restart', async () => {
      await host.stop();
      host = await startServe({ dataDir, configDir, args: ['--import-root', fixture] });
      assert.equal((await host.invoke('programme_list')).find((p) => p.active).id, importedId);
      assert.equal((await host.invoke('reference_snapshot')).lines.length, 300);
      assert.deepEqual(await candidateIds(host), ['imported-candidate']);
    });

    test('the sample and the active programme cannot be removed; another one can', async () => {
      assert.match(await rejection(host.invoke('programme_remove', { id: 'sample' })), /sample/);
      assert.match(await rejection(host.invoke('programme_remove', { id: importedId })), /active/);
      await host.invoke('programme_activate', { id: 'sample' });
      assert.equal(await host.invoke('programme_remove', { id: importedId }), null);
      assert.deepEqual(
        (await host.invoke('programme_list')).map((p) => p.id),
        ['sample'],
      );
      assert.equal(existsSync(path.join(programmesDir, importedId)), false);
    });
  },
);

describe(
  'programme files chosen in the host’s dialog',
  { skip: !existsSync(files.genotypes) && 'small programme not exported' },
  () => {
    let host;
    let imports;
    const scratch = mkdtempSync(path.join(tmpdir(), 'tandura-programmes-dialog-'));
    const answers = path.join(scratch, 'answers');
    const pick = (role) => host.invoke('programme_pick_files', { role });

    before(async () => {
      writeFileSync(answers, '');
      // No --import-root: only files chosen in the dialog may be read.
      host = await startServe({ env: { TANDURA_TEST_DIALOG_ANSWERS: answers } });
      imports = await followImports(host);
    });
    after(async () => {
      imports?.close();
      await host?.stop();
      rmSync(scratch, { recursive: true, force: true });
    });

    test('a cancelled dialog answers null, and only the four files of an import can be asked for', async () => {
      assert.equal(await pick('pedigree'), null);
      for (const role of ['secrets', undefined]) {
        assert.equal((await rejection(pick(role))).code, 'argument');
      }
    });

    test('chosen files are imported through their tokens, each token once; named paths are refused', async () => {
      const roles = ['pedigree', 'phenotypes', 'genotypes', 'map'];
      appendFileSync(answers, roles.map((role) => `${files[role]}\n`).join(''));
      const chosen = {};
      for (const role of roles) {
        const file = await pick(role);
        assert.equal(file.path, files[role]);
        assert.equal(file.name, path.basename(files[role]));
        chosen[role] = { token: file.token };
      }

      assert.match(
        await rejection(host.invoke('programme_import_start', { name: 'Named', ...files })),
        /not chosen in the file dialog/,
      );
      const importId = await host.invoke('programme_import_start', { name: 'Chosen', ...chosen });
      await imports.next((e) => e.import_id === importId && e.stage !== undefined);
      await host.invoke('programme_import_cancel', { import_id: importId });
      const end = await imports.next((e) => e.import_id === importId && e.outcome !== undefined);
      assert.equal(end.outcome, 'cancelled');

      assert.match(
        await rejection(host.invoke('programme_import_start', { name: 'Again', ...chosen })),
        /no longer known/,
      );
    });
  },
);
