// The workspace database through serve mode: SQL round trips, refusals, a refused start-up, and a crash mid-burst.
import assert from 'node:assert/strict';
import {
  existsSync,
  mkdtempSync,
  openSync,
  readFileSync,
  rmSync,
  writeSync,
  closeSync,
  truncateSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { spawn } from 'node:child_process';
import { appPath, startServe } from './support/serve.mjs';

const DB = 'sqlite:tandura.db';
const INSERT =
  'INSERT INTO candidates (id, name, parent_a, parent_b, notes, source, review_status, tags, created_at, ' +
  'updated_at, analysis_json) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)';

function candidate(id, name, analysis = null) {
  const now = '2025-06-01T08:30:00.000Z';
  return [id, name, 'IRGA 424', 'El Paso 144', '', 'manual', 'draft', '["pilot"]', now, now, analysis];
}

function rejection(promise) {
  return promise.then(
    (value) => assert.fail(`expected a refusal, got ${JSON.stringify(value)}`),
    (error) => error,
  );
}

describe('workspace database in serve mode', () => {
  let host;
  before(async () => {
    host = await startServe();
  });
  after(async () => {
    await host?.stop();
  });

  test('statements round trip with their values and names', async () => {
    assert.equal(await host.invoke('plugin:sql|load', { db: DB }), DB);
    const analysis = JSON.stringify({ estimates: { GY: { value: 8612.5, units: 'kg/ha' } } });
    assert.deepEqual(
      await host.invoke('plugin:sql|execute', {
        db: DB,
        query: INSERT,
        values: candidate('c-1', 'Ñandú "alto" 稲', analysis),
      }),
      [1, 1],
    );
    const rows = await host.invoke('plugin:sql|select', {
      db: DB,
      query:
        'SELECT name, tags, analysis_json, length(name) AS letters, 2.5 * 2 AS real_value, NULL AS missing, ' +
        '$1 AS flag, $2 AS list FROM candidates WHERE id = $3',
      values: [true, ['a', 1], 'c-1'],
    });
    assert.deepEqual(rows, [
      {
        name: 'Ñandú "alto" 稲',
        tags: '["pilot"]',
        analysis_json: analysis,
        letters: 14,
        real_value: 5,
        missing: null,
        flag: 1,
        list: '["a",1]',
      },
    ]);
    assert.deepEqual(
      await host.invoke('plugin:sql|select', {
        db: DB,
        query: 'SELECT COUNT(*) AS count FROM candidates',
        values: [],
      }),
      [{ count: 1 }],
    );
  });

  test('a failing statement rejects only its own command with the database message', async () => {
    await host.invoke('plugin:sql|execute', { db: DB, query: INSERT, values: candidate('c-2', 'Twin') });
    assert.deepEqual(
      await rejection(
        host.invoke('plugin:sql|execute', { db: DB, query: INSERT, values: candidate('c-3', 'TWIN') }),
      ),
      { code: 'unique_violation', message: 'UNIQUE constraint failed: candidates.name' },
    );
    assert.deepEqual(
      await host.invoke('plugin:sql|execute', {
        db: DB,
        query: 'DELETE FROM candidates WHERE id = $1',
        values: ['c-2'],
      }),
      [1, 2],
    );
  });

  test('no database but the preloaded one can be named', async () => {
    for (const db of ['sqlite:other.db', 'sqlite:../../escape.db', 'sqlite:/tmp/tandura-escape.db']) {
      for (const command of ['load', 'execute', 'select']) {
        const error = await rejection(
          host.invoke(`plugin:sql|${command}`, { db, query: 'SELECT 1', values: [] }),
        );
        assert.deepEqual(
          error,
          { code: 'argument', message: `database ${db} is not loaded` },
          `${command} ${db}`,
        );
      }
    }
  });
});

describe('workspace start-up and crashes', () => {
  let configDir;
  before(() => {
    configDir = mkdtempSync(path.join(tmpdir(), 'tandura-workspace-'));
  });
  after(() => {
    rmSync(configDir, { recursive: true, force: true });
  });

  test('every answered insert survives a kill -9 during a burst, in a consistent file', async () => {
    const host = await startServe({ configDir });
    const answered = new Set();
    let next = 0;
    let killed = false;
    const worker = async () => {
      while (!killed) {
        const id = `burst-${next++}`;
        try {
          await host.invoke('plugin:sql|execute', { db: DB, query: INSERT, values: candidate(id, id) });
          if (!killed) answered.add(id);
          if (answered.size >= 150 && !killed) {
            killed = true;
            host.process.kill('SIGKILL');
          }
        } catch {
          return; // the host is gone
        }
      }
    };
    await Promise.all(Array.from({ length: 6 }, worker));
    await host.stop();

    const again = await startServe({ configDir });
    try {
      const stored = new Set(
        (
          await again.invoke('plugin:sql|select', {
            db: DB,
            query: 'SELECT id FROM candidates',
            values: [],
          })
        ).map((row) => row.id),
      );
      const lost = [...answered].filter((id) => !stored.has(id));
      assert.deepEqual(lost, [], 'answered inserts missing after the crash');
      // A crash alone loses nothing: no notice of lost changes.
      assert.equal(await again.invoke('workspace_recovery'), null);
      assert.deepEqual(
        await again.invoke('plugin:sql|select', { db: DB, query: 'PRAGMA integrity_check', values: [] }),
        [{ integrity_check: 'ok' }],
      );
    } finally {
      await again.stop();
    }
  });

  test('a first start killed at any moment of its migrations is completed by the next, with nothing moved aside', async () => {
    for (let trial = 0; trial < 8; trial++) {
      const fresh = mkdtempSync(path.join(tmpdir(), 'tandura-first-start-'));
      try {
        const file = path.join(fresh, 'com.tandura.desktop', 'tandura.db');
        const child = spawn(appPath(), ['--serve', '--port', '0'], {
          env: { ...process.env, XDG_CONFIG_HOME: fresh, XDG_DATA_HOME: fresh, XDG_STATE_HOME: fresh },
          stdio: 'ignore',
        });
        const exited = new Promise((resolve) => child.once('exit', resolve));
        // The kill lands a little later each trial, from the moment the file appears.
        let gone = false;
        exited.then(() => (gone = true));
        while (!gone && !existsSync(file)) await new Promise((resolve) => setImmediate(resolve));
        await new Promise((resolve) => setTimeout(resolve, trial * 4));
        child.kill('SIGKILL');
        await exited;

        const host = await startServe({ configDir: fresh });
        try {
          assert.equal(await host.invoke('workspace_recovery'), null, `trial ${trial}`);
          assert.deepEqual(
            await host.invoke('plugin:sql|select', {
              db: DB,
              query: 'SELECT count(*) AS n FROM _sqlx_migrations WHERE success',
              values: [],
            }),
            [{ n: 4 }],
            `trial ${trial}`,
          );
        } finally {
          await host.stop();
        }
      } finally {
        rmSync(fresh, { recursive: true, force: true });
      }
    }
  });

  test('a damaged workspace is kept aside, a new one starts, and the page is told', async () => {
    const damagedConfig = mkdtempSync(path.join(tmpdir(), 'tandura-damaged-'));
    try {
      const first = await startServe({ configDir: damagedConfig });
      await first.invoke('plugin:sql|execute', { db: DB, query: INSERT, values: candidate('k-1', 'Kept') });
      await first.stop();
      const file = path.join(first.workspaceDir, 'tandura.db');
      const fd = openSync(file, 'r+');
      writeSync(fd, Buffer.from('overwritten, not a database any more'), 0, undefined, 0);
      closeSync(fd);
      const damagedBytes = readFileSync(file);

      const host = await startServe({ configDir: damagedConfig });
      try {
        const recovery = await host.invoke('workspace_recovery');
        assert.match(recovery.keptFile, /^tandura\.db\.damaged-\d{8}T\d{6}Z$/);
        assert.equal(recovery.keptPath, path.join(host.workspaceDir, recovery.keptFile));
        assert.equal(recovery.reason, 'file is not a database');
        assert.ok(readFileSync(recovery.keptPath).equals(damagedBytes), 'the kept file is the damaged one');
        assert.match(host.stderr(), /the workspace database was damaged .* it was kept as/);

        // The event was raised before anyone listened; a listener still receives it.
        let stream;
        const delivered = new Promise((resolve) => {
          host
            .subscribe((message) => {
              if (message.channel === 41) resolve(message);
            })
            .then((opened) => {
              stream = opened;
              return host.invoke('plugin:event|listen', {
                event: 'tandura://workspace-recovered',
                handler: '__CHANNEL__:41',
              });
            });
        });
        const message = await delivered;
        stream.close();
        assert.equal(message.event, 'tandura://workspace-recovered');
        assert.deepEqual(message.payload, recovery);

        assert.deepEqual(
          await host.invoke('plugin:sql|select', {
            db: DB,
            query: 'SELECT count(*) AS n FROM candidates',
            values: [],
          }),
          [{ n: 0 }],
        );
      } finally {
        await host.stop();
      }
      assert.ok(existsSync(path.join(damagedConfig, 'com.tandura.desktop', 'tandura.db')));
    } finally {
      rmSync(damagedConfig, { recursive: true, force: true });
    }
  });

  test('changes lost outside the host after a kill -9 are reported at the next start, a whole log is not', async () => {
    const cases = [
      { what: 'a whole log', damage: () => {}, kind: null, rows: 20 },
      {
        what: 'a deleted log',
        damage: (dir) => rmSync(path.join(dir, 'tandura.db-wal')),
        kind: 'log_lost',
        rows: 0,
      },
      {
        what: 'a log garbled in its middle',
        damage: (dir) => {
          const fd = openSync(path.join(dir, 'tandura.db-wal'), 'r+');
          writeSync(fd, Buffer.alloc(512, 0x78), 0, 512, 4096 + 200);
          closeSync(fd);
        },
        kind: 'log_lost',
        rows: null, // the rows committed before the damaged frame survive
      },
      {
        what: 'a workspace emptied to 0 bytes',
        damage: (dir) => {
          rmSync(path.join(dir, 'tandura.db-wal'));
          truncateSync(path.join(dir, 'tandura.db'), 0);
        },
        kind: 'emptied',
        rows: 0,
      },
    ];
    for (const c of cases) {
      const config = mkdtempSync(path.join(tmpdir(), 'tandura-lost-'));
      try {
        const first = await startServe({ configDir: config });
        for (let i = 0; i < 20; i++) {
          await first.invoke('plugin:sql|execute', {
            db: DB,
            query: INSERT,
            values: candidate(`l-${i}`, `L ${i}`),
          });
        }
        first.process.kill('SIGKILL');
        await first.stop();
        c.damage(first.workspaceDir);

        const again = await startServe({ configDir: config });
        try {
          const recovery = await again.invoke('workspace_recovery');
          assert.equal(recovery?.kind ?? null, c.kind, `${c.what}: ${JSON.stringify(recovery)}`);
          const [{ n }] = await again.invoke('plugin:sql|select', {
            db: DB,
            query: 'SELECT count(*) AS n FROM candidates',
            values: [],
          });
          if (c.rows === null) assert.ok(n < 20, `${c.what}: ${n} rows`);
          else assert.equal(n, c.rows, c.what);
          if (c.kind)
            assert.match(
              again.stderr(),
              /tandura: (recent changes to the workspace may be lost|the workspace database starts empty)/,
            );
        } finally {
          await again.stop();
        }
      } finally {
        rmSync(config, { recursive: true, force: true });
      }
    }
  });

  test('a workspace whose recorded migration text changed stops start-up with a fatal message', async () => {
    const host = await startServe({ configDir });
    await host.invoke('plugin:sql|execute', {
      db: DB,
      query: "UPDATE _sqlx_migrations SET checksum = x'00' WHERE version = 2",
      values: [],
    });
    await host.stop();

    const refused = await rejection(startServe({ configDir }));
    assert.equal(refused.code, 1);
    assert.match(
      refused.stderr,
      /running the application failed: migration 2 was applied to the workspace database with a different text/,
    );
  });
});
