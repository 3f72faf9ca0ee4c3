// Start-up with a real window under Xvfb and openbox: one host per configuration folder, and a refusal shown
// in a dialog rather than only on a terminal nobody sees.
import assert from 'node:assert/strict';
import { execFile, execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';
import { spawnHost, until } from './support/desktop-host.mjs';
import { startServe } from './support/serve.mjs';
import { startXvfb } from './support/xvfb.mjs';

const run = promisify(execFile);

/** A workspace that a later Tandura migrated: this one refuses it at start-up. */
function newerWorkspace(home) {
  const dir = path.join(home, 'config', 'com.tandura.desktop');
  mkdirSync(dir, { recursive: true });
  execFileSync('sqlite3', [
    path.join(dir, 'tandura.db'),
    'CREATE TABLE _sqlx_migrations (version BIGINT PRIMARY KEY, description TEXT NOT NULL, installed_on ' +
      'TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP, success BOOLEAN NOT NULL, checksum BLOB NOT NULL, ' +
      "execution_time BIGINT NOT NULL); INSERT INTO _sqlx_migrations VALUES (99, 'future', " +
      "CURRENT_TIMESTAMP, TRUE, x'00', 1);",
  ]);
}

describe('start-up with a window', () => {
  let x;
  let home;
  before(async () => {
    x = await startXvfb();
  });
  after(async () => {
    await x?.stop();
  });

  const xdo = (...args) => run('xdotool', args, { env: x.env }).then(({ stdout }) => stdout.trim());
  // xdotool search fails when it finds nothing.
  const visible = (name) =>
    xdo('search', '--onlyvisible', '--name', name).then(
      (out) => out.split('\n').filter(Boolean),
      () => [],
    );
  // The one dialog a refused start shows, once it is the only one.
  const failureDialog = async () => {
    const [dialog] = await until(
      async () =>
        (await visible('^Tandura could not start$')).length === 1 && visible('^Tandura could not start$'),
      60000,
      'the failure dialog',
    );
    return dialog;
  };

  test('a second launch brings the running window to the front and opens nothing of its own', async () => {
    home = mkdtempSync(path.join(tmpdir(), 'tandura-single-'));
    const first = spawnHost(home, x.env);
    try {
      const [id] = await until(
        async () => (await visible('^Tandura$')).length === 1 && visible('^Tandura$'),
        60000,
        'the first window',
      );
      await xdo('windowminimize', id);
      await until(async () => (await visible('^Tandura$')).length === 0, 20000, 'the window to be minimised');

      const second = spawnHost(home, x.env);
      try {
        const ended = await Promise.race([second.exited, sleep(30000).then(() => 'still running')]);
        assert.deepEqual(ended, { code: 0, signal: null }, second.stderr());
        assert.match(second.stderr(), /already running; its window was brought to the front/);
      } finally {
        await second.stop();
      }
      assert.deepEqual(
        await until(
          async () => (await visible('^Tandura$')).length > 0 && visible('^Tandura$'),
          20000,
          'the window to come back',
        ),
        [id],
      );
      assert.equal(first.child.exitCode, null, 'the first host runs on');
    } finally {
      await first.stop();
      rmSync(home, { recursive: true, force: true });
    }
  });

  test('a folder a serving host uses is refused to a second host, served or windowed, and left to the first', async () => {
    home = mkdtempSync(path.join(tmpdir(), 'tandura-single-'));
    const running = await startServe({
      configDir: path.join(home, 'config'),
      dataDir: path.join(home, 'data'),
    });
    try {
      const second = spawnHost(home, x.env, ['--serve']);
      const ended = await Promise.race([second.exited, sleep(30000).then(() => 'still running')]);
      await second.stop();
      assert.deepEqual(ended, { code: 1, signal: null });
      assert.match(
        second.stderr(),
        /Tandura is already running with the configuration folder .*com\.tandura\.desktop; this one did not start/,
      );

      // A launch with a window has no window to bring forward: it says why in a dialog.
      const windowed = spawnHost(home, x.env);
      try {
        const dialog = await failureDialog();
        await xdo('windowactivate', '--sync', dialog);
        await xdo('key', 'Return');
        const closed = await Promise.race([windowed.exited, sleep(20000).then(() => 'still running')]);
        assert.deepEqual(closed, { code: 1, signal: null });
        assert.match(windowed.stderr(), /it serves a browser and has no window; this one did not start/);
      } finally {
        await windowed.stop();
      }
      assert.deepEqual(
        await running.invoke('plugin:sql|select', {
          db: 'sqlite:tandura.db',
          query: 'SELECT 1 AS one',
          values: [],
        }),
        [{ one: 1 }],
      );
    } finally {
      await running.stop();
      rmSync(home, { recursive: true, force: true });
    }
  });

  test('a workspace from a newer version is refused in a dialog, with the same exit code as before', async () => {
    home = mkdtempSync(path.join(tmpdir(), 'tandura-refused-'));
    newerWorkspace(home);
    // Serve mode says it on standard error only, and gives the code to compare with.
    const served = spawnHost(home, x.env, ['--serve']);
    const servedEnd = await served.exited;
    assert.notEqual(servedEnd.code, 0);
    assert.match(served.stderr(), /migration 99 was applied to the workspace database but is unknown/);

    const host = spawnHost(home, x.env);
    try {
      const dialog = await failureDialog();
      assert.equal(host.child.exitCode, null, 'the host waits for the dialog to be read');
      assert.deepEqual(await visible('^Tandura$'), [], 'no window besides the dialog');
      await xdo('windowactivate', '--sync', dialog);
      await xdo('key', 'Return');
      const ended = await Promise.race([host.exited, sleep(20000).then(() => 'still running')]);
      assert.deepEqual(ended, servedEnd);
      assert.match(host.stderr(), /migration 99 was applied to the workspace database but is unknown/);
    } finally {
      await host.stop();
      rmSync(home, { recursive: true, force: true });
    }
  });
});
