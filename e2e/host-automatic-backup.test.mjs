// The daily automatic backup in serve mode: kept while the workspace is sound, offered when the workspace is
// found emptied, and brought back with the notice's one press.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, truncateSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, describe, test } from 'node:test';
import { openBrowser } from './support/browser.mjs';
import { candidateRow, INSERT_CANDIDATE, WORKSPACE_DB } from './support/candidate-rows.mjs';
import { startServe } from './support/serve.mjs';

const WAIT = { timeout: 90_000 };

// The copy is made on a worker after start-up, and a host stopped before it begins makes none: wait for the host's
// own word that it was kept.
async function backupKept(host) {
  const log = path.join(host.dataDir, 'state', 'tandura', 'logs', 'host.log');
  const deadline = Date.now() + WAIT.timeout;
  while (!(existsSync(log) && readFileSync(log, 'utf8').includes("kept the day's automatic backup"))) {
    if (Date.now() > deadline) throw new Error('the host never said it kept the automatic backup');
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

const ids = async (host) =>
  (
    await host.invoke('plugin:sql|select', {
      db: WORKSPACE_DB,
      query: 'SELECT id FROM candidates ORDER BY id',
      values: [],
    })
  ).map((row) => row.id);

describe('automatic backups in serve mode', () => {
  const configDir = mkdtempSync(path.join(tmpdir(), 'tandura-autobackup-'));
  let browser;
  after(async () => {
    await browser?.close();
    rmSync(configDir, { recursive: true, force: true });
  });

  test('a workspace emptied outside Tandura is offered its latest backup, and one press brings the candidates back', async () => {
    const first = await startServe({ configDir });
    for (const id of ['a', 'b', 'c']) {
      await first.invoke('plugin:sql|execute', {
        db: WORKSPACE_DB,
        query: INSERT_CANDIDATE,
        values: candidateRow(id),
      });
    }
    await first.stop();
    // A sound start keeps the day's copy of the workspace as it opened.
    const second = await startServe({ configDir });
    const workspaceDir = second.workspaceDir;
    await backupKept(second);
    await second.stop();
    const backups = path.join(workspaceDir, 'backups', 'sample');
    const copies = readdirSync(backups);
    assert.equal(copies.length, 1, `one copy a day: ${copies}`);
    assert.match(copies[0], /^tandura-\d{8}T\d{6}Z\.db$/);

    rmSync(path.join(workspaceDir, 'tandura.db-wal'), { force: true });
    truncateSync(path.join(workspaceDir, 'tandura.db'), 0);

    const host = await startServe({ configDir });
    try {
      assert.deepEqual(await ids(host), []);
      const recovery = await host.invoke('workspace_recovery');
      assert.equal(recovery.kind, 'emptied');
      assert.equal(recovery.automaticBackup.candidates, 3);
      // The emptied workspace is never copied over the good one.
      assert.deepEqual(readdirSync(backups), copies);

      browser = await openBrowser();
      const { page } = browser;
      await page.goto(host.url);
      const notice = page.getByRole('alert', { name: 'Workspace found empty' });
      await notice.getByText('and holds 3 saved candidates.', { exact: false }).waitFor(WAIT);
      await notice.getByRole('button', { name: 'Restore this backup' }).click();
      await notice.getByText('The backup was restored.', { exact: false }).waitFor(WAIT);

      assert.deepEqual(await ids(host), ['a', 'b', 'c']);
      assert.equal(await host.invoke('workspace_recovery'), null, 'the notice no longer applies');
      assert.ok(existsSync(path.join(backups, copies[0])), 'the backup stays for another restore');
      assert.ok(
        readdirSync(workspaceDir).some((name) => name.startsWith('tandura.db.before-restore-')),
        'the emptied workspace was kept as it was',
      );
    } finally {
      await host.stop();
    }
  });
});
