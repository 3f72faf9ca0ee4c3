// The reference reader through serve mode: files that used to hang or crash the host are refused in words.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { startServe } from './support/serve.mjs';

const OTHER_TABLES =
  'CREATE TABLE pedigree(line_id, parent_1, parent_2);' +
  'CREATE TABLE line_trait_summary(line_id, trait, mean_value, units, observation_count);' +
  'CREATE TABLE dataset_summary(key, value);';

/** A resource folder whose reference database is made by `sql`, with the sqlite3 shell. */
function resourceWith(sql) {
  const dir = mkdtempSync(path.join(tmpdir(), 'tandura-reference-'));
  mkdirSync(path.join(dir, 'data'));
  execFileSync('sqlite3', [path.join(dir, 'data', 'tandura-reference.sqlite'), sql]);
  return dir;
}

for (const [behaviour, sql, message] of [
  [
    'a recursive view named lines, which would never finish',
    'CREATE VIEW lines AS WITH RECURSIVE r(line_id, has_genotype, observation_count) AS ' +
      "(SELECT 'L', 1, 1 UNION ALL SELECT line_id, has_genotype, observation_count + 1 FROM r) SELECT * FROM r;" +
      OTHER_TABLES,
    'reference database: table lines is a view, not a table',
  ],
  [
    'a summary value nested 100,000 deep',
    'CREATE TABLE lines(line_id, has_genotype, observation_count);' +
      OTHER_TABLES +
      "INSERT INTO dataset_summary VALUES('deep', printf('%.100000c%.100000c', '[', ']'));",
    'reference database: table dataset_summary: column value: key deep: nested deeper than 64 levels',
  ],
]) {
  test(`${behaviour} is refused in words and the host keeps answering`, async () => {
    const resourceDir = resourceWith(sql);
    const host = await startServe({ resourceDir });
    try {
      // Handled from the start: the refusal may come before or after greet's answer.
      const refusal = host.invoke('reference_snapshot').then(
        (value) => assert.fail(`expected a refusal, got ${String(value).slice(0, 80)}`),
        (error) => error,
      );
      assert.match(await host.invoke('greet', { name: 'Ana' }), /Hello, Ana!/);
      assert.equal(await refusal, message);
    } finally {
      const ended = await host.stop();
      rmSync(resourceDir, { recursive: true, force: true });
      assert.deepEqual(ended, { code: 0, signal: null }, 'SIGTERM ends the host cleanly');
    }
  });
}
