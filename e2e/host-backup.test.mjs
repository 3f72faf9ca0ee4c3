// Backup and restore of the workspace through serve mode, with the file dialogs answered by the test seam.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { candidateRow, INSERT_CANDIDATE, WORKSPACE_DB } from './support/candidate-rows.mjs';
import { startServe } from './support/serve.mjs';

describe('workspace backup and restore in serve mode', () => {
  let host;
  let folder;
  let answers;

  // The seam reads one line per dialog: the next answer is written just before the dialog it answers.
  const answerNext = (line) => writeFileSync(answers, `${line}\n`);
  const ids = async () =>
    (
      await host.invoke('plugin:sql|select', {
        db: WORKSPACE_DB,
        query: 'SELECT id FROM candidates ORDER BY id',
        values: [],
      })
    ).map((row) => row.id);

  before(async () => {
    folder = mkdtempSync(path.join(tmpdir(), 'tandura-backup-'));
    answers = path.join(folder, 'answers.txt');
    writeFileSync(answers, '');
    host = await startServe({ env: { TANDURA_TEST_DIALOG_ANSWERS: answers } });
  });
  after(async () => {
    await host?.stop();
    rmSync(folder, { recursive: true, force: true });
  });

  test('a backup restored after the candidates were deleted brings them back; a damaged file changes nothing', async () => {
    for (const id of ['a', 'b']) {
      await host.invoke('plugin:sql|execute', {
        db: WORKSPACE_DB,
        query: INSERT_CANDIDATE,
        values: candidateRow(id),
      });
    }

    answerNext(`${folder}/`);
    const saved = await host.invoke('dialog_save', { suggestedName: 'tandura-workspace-2025-06-01.sqlite' });
    assert.equal(saved.path, path.join(folder, 'tandura-workspace-2025-06-01.sqlite'));
    const backedUp = await host.invoke('workspace_backup', { token: saved.token });
    assert.equal(backedUp.path, saved.path);
    assert.ok(existsSync(saved.path));

    await host.invoke('plugin:sql|execute', {
      db: WORKSPACE_DB,
      query: 'DELETE FROM candidates',
      values: [],
    });
    assert.deepEqual(await ids(), []);

    // A file that is no workspace backup is refused with its reason, and the workspace stays as it is.
    const damaged = path.join(folder, 'damaged.sqlite');
    writeFileSync(damaged, 'not a database, only text');
    answerNext(damaged);
    const [chosenDamaged] = await host.invoke('dialog_open', {});
    const refusal = await host.invoke('workspace_restore', { token: chosenDamaged.token }).then(
      (value) => assert.fail(`expected a refusal, got ${JSON.stringify(value)}`),
      (error) => error,
    );
    assert.equal(refusal.code, 'invalid');
    assert.ok(refusal.message.length > 0);
    assert.deepEqual(await ids(), []);

    answerNext(saved.path);
    const [chosen] = await host.invoke('dialog_open', {});
    const restored = await host.invoke('workspace_restore', { token: chosen.token });
    assert.equal(restored.path, saved.path);
    assert.match(restored.keptFile, /^tandura\.db\.before-restore-/);
    assert.deepEqual(await ids(), ['a', 'b']);
    // Only this restore kept a copy of the workspace it replaced; the refused one left nothing behind.
    assert.deepEqual(
      readdirSync(path.dirname(restored.keptPath)).filter((name) => name.includes('before-restore')),
      [restored.keptFile],
    );
    // The history came back with them, and the workspace keeps working.
    const history = await host.invoke('plugin:sql|select', {
      db: WORKSPACE_DB,
      query: "SELECT candidate_id FROM candidate_events WHERE kind = 'created' ORDER BY candidate_id",
      values: [],
    });
    assert.deepEqual(
      history.map((row) => row.candidate_id),
      ['a', 'b'],
    );
    await host.invoke('plugin:sql|execute', {
      db: WORKSPACE_DB,
      query: INSERT_CANDIDATE,
      values: candidateRow('c'),
    });
    assert.deepEqual(await ids(), ['a', 'b', 'c']);
  });
});
