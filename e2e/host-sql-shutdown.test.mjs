// SIGTERM ends serve mode even while a statement that would never end holds the workspace's writer.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { startServe } from './support/serve.mjs';

const DB = 'sqlite:tandura.db';
const ENDLESS = 'WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT count(*) FROM r';

test('SIGTERM ends the host while a runaway statement runs on the writer', async () => {
  const host = await startServe();
  const exited = new Promise((resolve) => {
    host.process.once('exit', (code, signal) => resolve({ code, signal }));
  });
  // The runaway's own answer may never come: the host ends first.
  host.invoke('plugin:sql|execute', { db: DB, query: ENDLESS, values: [] }).catch(() => {});
  // A read answers beside it; by then the host has taken the runaway too.
  assert.deepEqual(await host.invoke('plugin:sql|select', { db: DB, query: 'SELECT 1 AS one', values: [] }), [
    { one: 1 },
  ]);
  host.process.kill('SIGTERM');
  // Only a guard against hanging the suite: a host that does not end is killed and the test fails.
  const guard = setTimeout(() => host.process.kill('SIGKILL'), 20000);
  const ended = await exited;
  clearTimeout(guard);
  await host.stop();
  assert.deepEqual(ended, { code: 0, signal: null }, host.stderr());
});
