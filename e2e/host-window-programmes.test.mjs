// Programmes in the real window. The small exported programme's four files are chosen through the host's dialog
// (answered by the test's answers file, since a GTK chooser cannot be driven here): first through the host's
// commands, imported with its progress, then used and the sample used again; then as a breeder does it, through the
// page: Settings' import dialog, its progress and report, the programme used, its lines in Line Explorer, a cross of
// two of them saved from Cross Lab, and switching back and forth with each programme's own candidates.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { openWindow } from './support/window-driver.mjs';
import { inWindowPage, useProgrammeInWindow } from './support/window-page-steps.mjs';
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

describe(
  'a breeder’s programme in the window',
  { skip: !existsSync(path.join(fixture, 'genotypes.vcf.gz')) && 'small programme not exported' },
  () => {
    const NAME = 'Small programme';
    const scratch = mkdtempSync(path.join(tmpdir(), 'tandura-window-programme-ui-'));
    const answers = path.join(scratch, 'answers');
    let window;
    /** Runs `body` in the page with the page steps as `page`. */
    const inPage = (body, ...args) => inWindowPage(window, body, ...args);
    const useProgramme = (button, dataset, options) => useProgrammeInWindow(window, button, dataset, options);

    before(async () => {
      // One answer per dialog, in the order the files are chosen.
      writeFileSync(answers, files.map((file) => `${path.join(fixture, file)}\n`).join(''));
      window = await openWindow(appPath(), { env: { TANDURA_TEST_DIALOG_ANSWERS: answers } });
      // The sample's own candidate, to tell the workspaces apart.
      await window.run(`
        await window.__TANDURA_HOST__.invoke('plugin:sql|execute', {
          db: 'sqlite:tandura.db',
          query: 'INSERT INTO candidates (id, name, parent_a, parent_b, notes, source, review_status, tags, ' +
            'created_at, updated_at, analysis_json) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $9, NULL)',
          values: ['sample-pick', 'Sample pick', 'GID_1233', 'GID_3494', '', 'manual', 'draft', '[]',
            '2026-12-15T08:30:00.000Z'],
        });`);
    });
    after(async () => {
      await window?.close();
      rmSync(scratch, { recursive: true, force: true });
    });

    test('Settings imports the chosen files with progress and a report, and the programme is then used', async () => {
      const result = await inPage(
        `await page.visit('/settings');
        (await page.button('Import programme…')).click();
        const dialog = page.dialog('Import programme');
        await page.until(dialog, 'the import dialog');
        page.fill(page.field(dialog(), 'Programme name'), arguments[0]);
        const chosen = [];
        for (const label of ['Pedigree (CSV, optional)', 'Phenotypes (CSV)', 'Genotypes (VCF or HapMap)',
          'Genetic map (CSV, optional)']) {
          (await page.button('Choose ' + label, dialog)).click();
          chosen.push(await page.until(() => page.field(dialog(), label)?.value, 'the file chosen for ' + label));
        }

        // Every stage and bar the dialog shows, recorded as it changes.
        const seen = new Set();
        const watch = new MutationObserver(() => {
          for (const bar of page.doc.querySelectorAll('[role=progressbar]')) seen.add(bar.getAttribute('aria-label'));
          if (page.doc.querySelector('ol[aria-label="Import progress"]')) seen.add('list');
        });
        watch.observe(page.doc.body, { subtree: true, childList: true, attributes: true });
        (await page.button('Start import', dialog)).click();
        const report = await page.until(
          () => dialog()?.querySelector('section[aria-label="Import report"]'), 'the import report');
        watch.disconnect();
        const status = page.text(dialog().querySelector('[role=status]'));

        const figures = Object.fromEntries(
          [...report.querySelectorAll('dt')].map((term) => [page.text(term), page.text(term.nextElementSibling)]));
        const filtered = [...report.querySelectorAll('summary')].find((summary) =>
          page.text(summary).startsWith('markers removed by the filters'));
        filtered.click();
        await page.until(() => filtered.parentElement.open, 'the warning opened');
        const examples = [...filtered.parentElement.querySelectorAll('li')].map(page.text);
        const traits = [...report.querySelectorAll('tbody th')].map(page.text);
        return { chosen, seen: [...seen], status, figures, examples, traits };`,
        NAME,
      );
      assert.deepEqual(
        result.chosen,
        files.map((file) => path.join(fixture, file)),
      );
      assert.ok(result.seen.includes('list') && result.seen.length > 1, result.seen.join(', '));
      assert.equal(result.status, 'The import is complete.');
      assert.equal(result.figures.Lines, '300');
      assert.equal(result.figures['Markers read'], '2,000');
      assert.equal(result.figures['Markers kept'], '1,032');
      assert.ok(
        result.examples.some((line) => /^genotypes\.vcf\.gz, line \d+: minor allele frequency/.test(line)),
        result.examples.join('\n'),
      );
      assert.ok(
        result.traits.some((trait) => trait.startsWith('GY')),
        result.traits.join(', '),
      );

      await useProgramme('Use this programme', NAME, { inDialog: true });
      const card = await inPage(`
        await page.visit('/settings');
        const entry = await page.until(() => page.doc.querySelector('[data-programme^="small-programme-"]'),
          'the imported programme in the list');
        await page.until(() => page.text(entry).includes('In use'), 'its “In use” mark');
        return page.text(page.doc.querySelector('[data-programme="sample"]'));`);
      assert.ok(!card.includes('In use'), card);
    });

    test('its lines are in Line Explorer, and a cross of two of them analysed in Cross Lab is saved', async () => {
      const lines = await inPage(`
        await page.visit('/');
        await page.until(() => page.doc.body.textContent.includes(
          'pedigree.csv, phenotypes.csv, genotypes.vcf.gz, map.csv'), 'the programme’s files as its source');
        await page.visit('/lines');
        const count = () => page.text(page.doc.querySelector('[role=search] [aria-live=polite]'));
        await page.until(() => count() === '300 of 300 lines', 'all 300 lines');
        page.fill(page.doc.querySelector('input[aria-label="Search LINE_ID"]'), 'GID_397');
        await page.until(() => count() === '1 of 300 lines', 'the line searched for');
        const rows = page.doc.querySelectorAll('section[aria-label="Lines table"] tbody tr');
        return [...rows].map((row) => page.text(row.children[0]));`);
      assert.deepEqual(lines, ['GID_397']);

      await inPage(`
        // Two parents the engine was trained on for every trait.
        const { traits } = await globalThis.__tanduraClient.start();
        const [first, ...rest] = ['GY', 'DTF', 'NO', 'LB'].map((code) => traits[code].training_parent_ids);
        const [a, b] = first.filter((id) => rest.every((ids) => ids.includes(id)));
        await page.visit('/cross-lab?a=' + encodeURIComponent(a) + '&b=' + encodeURIComponent(b));
        (await page.button('Analyze Cross')).click();
        await page.until(() => page.doc.body.textContent.includes('Analysis complete'), 'the analysis');
        (await page.button('Save Candidate')).click();
        const save = page.dialog('Save Cross Candidate');
        await page.until(save, 'the save dialog');
        page.fill(page.field(save(), 'Candidate name'), 'Own cross');
        (await page.button('Save Candidate', save)).click();
        await page.until(() => !save(), 'the save dialog closed');`);
      assert.deepEqual(await inPage('return page.candidateNames();'), ['Own cross']);
    });

    test('each programme keeps its own candidates as the breeder switches back and forth', async () => {
      await useProgramme('Use Sample programme (simulated)', 'Sample programme (simulated)');
      assert.deepEqual(await inPage('return page.candidateNames();'), ['Sample pick']);
      await useProgramme(`Use ${NAME}`, NAME);
      assert.deepEqual(await inPage('return page.candidateNames();'), ['Own cross']);
    });
  },
);
