// Programmes in the real window: the small exported programme's four files chosen through the host's dialog
// command (answered by the test's answers file, since a GTK chooser cannot be driven here), imported with its
// progress, then used, and the sample used again.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { openWindow } from './support/window-driver.mjs';
import { appPath } from './support/serve.mjs';

// Written by the build: `tandura-simulate --small --export` (300 lines, 200 genotyped, 2,000 markers).
const fixture = path.resolve(path.dirname(appPath()), '../data/small-programme');
const files = ['pedigree.csv', 'phenotypes.csv', 'genotypes.vcf.gz', 'map.csv'];

describe(
  'programmes in the window',
  { skip: !existsSync(path.join(fixture, 'genotypes.vcf.gz')) && 'small programme not exported' },
  () => {
    const scratch = mkdtempSync(path.join(tmpdir(), 'tandura-window-programmes-'));
    const answers = path.join(scratch, 'answers');
    let window;

    before(async () => {
      // One answer per dialog, in the order the files are chosen.
      writeFileSync(answers, files.map((file) => `${path.join(fixture, file)}\n`).join(''));
      window = await openWindow(appPath(), { env: { TANDURA_TEST_DIALOG_ANSWERS: answers } });
    });
    after(async () => {
      await window?.close();
      rmSync(scratch, { recursive: true, force: true });
    });

    test('files chosen in the dialog are imported with progress, and switching serves each programme’s own data and model', async () => {
      const result = await window.run(`
        const host = window.__TANDURA_HOST__;
        const stages = [];
        let finished;
        const ended = new Promise((resolve) => { finished = resolve; });
        const progress = host.channel(({ payload }) => {
          if (payload.stage !== undefined) stages.push(payload.stage);
          if (payload.outcome !== undefined) finished(payload);
        });
        await host.invoke('plugin:event|listen', { event: 'tandura://import-progress', handler: progress });

        const chosen = {};
        for (const role of ['pedigree', 'phenotypes', 'genotypes', 'map']) {
          const file = await host.invoke('programme_pick_files', { role });
          chosen[role] = { token: file.token };
        }
        const importId = await host.invoke('programme_import_start', { name: 'Window programme', ...chosen });
        const end = await ended;

        // The engine the host starts now, asked which bundle it loaded.
        const engineMarkers = async () => {
          let answered;
          const answer = new Promise((resolve) => { answered = resolve; });
          const output = host.channel((message) => {
            if (message.event === 'Stdout') answered(JSON.parse(message.payload));
          });
          const pid = await host.invoke('plugin:shell|spawn', {
            program: 'binaries/tandura-final-v1', args: [], options: { sidecar: true }, onEvent: output,
          });
          const request = { protocol_version: '1.0.0', request_id: 'meta', operation: 'metadata' };
          await host.invoke('plugin:shell|stdin_write', { pid, buffer: JSON.stringify(request) + '\\n' });
          const line = await answer;
          await host.invoke('plugin:shell|kill', { cmd: 'killChild', pid });
          return line.result.input_markers;
        };

        const active = await host.invoke('programme_activate', { id: end.programme_id });
        const imported = {
          lines: (await host.invoke('reference_snapshot')).lines.length,
          markers: await engineMarkers(),
        };
        await host.invoke('programme_activate', { id: 'sample' });
        const sample = {
          lines: (await host.invoke('reference_snapshot')).lines.length,
          markers: await engineMarkers(),
        };
        const list = await host.invoke('programme_list');
        return { importId, end, stages, active, imported, sample, list };
      `);

      assert.equal(result.end.import_id, result.importId);
      assert.equal(result.end.outcome, 'done', result.end.message);
      assert.ok(
        result.stages.includes('read_genotypes') && result.stages.at(-1) === 'finish',
        result.stages.join(' '),
      );
      assert.equal(result.active, result.end.programme_id);
      assert.deepEqual(result.imported, { lines: 300, markers: 1032 });
      assert.ok(result.sample.lines > 10000, String(result.sample.lines));
      assert.equal(result.sample.markers, 20000);
      assert.deepEqual(
        result.list.map((p) => [p.name, p.active]),
        [
          ['Sample programme (simulated)', true],
          ['Window programme', false],
        ],
      );
    });
  },
);
