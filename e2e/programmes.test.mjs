// Programmes in Chromium against serve mode: the small exported programme imported from Settings (three files
// chosen in the host's dialog, the map typed from the import folder), its progress and report, then used: its
// lines in Line Explorer, a cross of two of its lines in Cross Lab saved as a candidate, and switching back and
// forth with each programme's own candidates.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { openApp } from './support/browser.mjs';
import {
  chooseImportFiles,
  openImportDialog,
  useImportedProgramme,
  openSaveForTrainedCross,
  visit,
} from './support/page-steps.mjs';
import { appPath, startServe } from './support/serve.mjs';

const WAIT = { timeout: 90_000 };
// Written by the build: `tandura-simulate --small --export` (300 lines, 200 genotyped, 2,000 markers).
const fixture = path.resolve(path.dirname(appPath()), '../data/small-programme');
const NAME = 'Small programme';
// Set TANDURA_SCREENSHOTS=1 to refresh the pictures of the Programmes card and an import report in docs/screenshots/.
const SHOTS = process.env.TANDURA_SCREENSHOTS === '1';
const shotDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../docs/screenshots');

/** Pictures `name` in the dark theme and then the light one, which the page keeps afterwards. */
async function shoot(page, name) {
  if (!SHOTS) return;
  mkdirSync(shotDir, { recursive: true });
  for (const theme of ['dark', 'light']) {
    // The theme as another window of the app would set it: the stored choice and its storage event.
    await page.evaluate((value) => {
      globalThis.localStorage.setItem('tandura-theme', value);
      globalThis.dispatchEvent(
        new globalThis.StorageEvent('storage', { key: 'tandura-theme', newValue: value }),
      );
    }, theme);
    // In that theme, with nothing still fading or sliding in the picture.
    await page.waitForFunction(
      (value) =>
        globalThis.document.documentElement.classList.contains(value) &&
        globalThis.document.getAnimations().every((animation) => animation.playState !== 'running'),
      theme,
      WAIT,
    );
    await page.screenshot({ path: path.join(shotDir, `${name}-${theme}.jpg`), type: 'jpeg', quality: 70 });
  }
}

/** The header's dataset chip shows `name` once the page has started again on that programme. */
async function datasetIs(page, name) {
  await page.locator('header').getByText(name, { exact: true }).waitFor(WAIT);
}

/** Uses a programme from Settings: the page starts again once the host has switched. */
async function useProgramme(page, label, name) {
  await visit(page, '/settings');
  await Promise.all([
    page.waitForEvent('load', WAIT),
    page.getByRole('button', { name: `Use ${label}` }).click(),
  ]);
  await datasetIs(page, name);
}

async function candidateNames(page) {
  await visit(page, '/candidates');
  const rows = page.locator('section[aria-label="Candidate workspace"] tbody tr');
  await rows.first().waitFor(WAIT);
  return rows.evaluateAll((list) => list.map((row) => row.children[1].textContent.trim()));
}

describe(
  'programmes in the browser',
  { skip: !existsSync(path.join(fixture, 'genotypes.vcf.gz')) && 'small programme not exported' },
  () => {
    const scratch = mkdtempSync(path.join(tmpdir(), 'tandura-programmes-browser-'));
    const answers = path.join(scratch, 'answers');
    let host;
    let browser;
    let page;

    before(async () => {
      writeFileSync(answers, '');
      host = await startServe({
        configDir: path.join(scratch, 'config'),
        dataDir: path.join(scratch, 'data'),
        args: ['--import-root', fixture],
        env: { TANDURA_TEST_DIALOG_ANSWERS: answers },
      });
      // The sample's own candidate, to tell the workspaces apart.
      await host.invoke('plugin:sql|execute', {
        db: 'sqlite:tandura.db',
        query:
          'INSERT INTO candidates (id, name, parent_a, parent_b, notes, source, review_status, tags, created_at, ' +
          'updated_at, analysis_json) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $9, NULL)',
        values: [
          'sample-pick',
          'Sample pick',
          'GID_1233',
          'GID_3494',
          '',
          'manual',
          'draft',
          '[]',
          '2026-12-15T08:30:00.000Z',
        ],
      });
      browser = await openApp(host.url, { viewport: { width: 1280, height: 800 } });
      page = browser.page;
      await datasetIs(page, 'Sample programme (simulated)');
    });

    after(async () => {
      await browser?.close();
      await host?.stop();
      rmSync(scratch, { recursive: true, force: true });
    });

    test('an import from Settings shows its progress and its report, and the programme is then used', async () => {
      const dialog = await openImportDialog(page, NAME);
      await chooseImportFiles(
        page,
        dialog,
        answers,
        [
          ['Pedigree (CSV, optional)', path.join(fixture, 'pedigree.csv')],
          ['Phenotypes (CSV)', path.join(fixture, 'phenotypes.csv')],
          ['Genotypes (VCF or HapMap)', path.join(fixture, 'genotypes.vcf.gz')],
        ],
        WAIT,
      );
      await dialog
        .getByRole('textbox', { name: 'Genetic map (CSV, optional)', exact: true })
        .fill(path.join(fixture, 'map.csv'));

      // Every stage and bar the dialog shows, recorded as it changes.
      await page.evaluate(() => {
        const seen = new Set();
        globalThis.__seenProgress = seen;
        new globalThis.MutationObserver(() => {
          for (const bar of globalThis.document.querySelectorAll('[role=progressbar]')) {
            seen.add(bar.getAttribute('aria-label'));
          }
          if (globalThis.document.querySelector('ol[aria-label="Import progress"]')) seen.add('list');
        }).observe(globalThis.document.body, { subtree: true, childList: true, attributes: true });
      });
      await dialog.getByRole('button', { name: 'Start import' }).click();

      const report = dialog.getByRole('region', { name: 'Import report' });
      await report.waitFor(WAIT);
      await dialog.getByText('The import is complete.').waitFor(WAIT);
      const seen = await page.evaluate(() => [...globalThis.__seenProgress]);
      assert.ok(seen.includes('list') && seen.length > 1, seen.join(', '));

      const figure = async (label) =>
        (
          await report
            .getByText(label, { exact: true })
            .locator('xpath=following-sibling::*[1]')
            .textContent()
        ).trim();
      assert.equal(await figure('Lines'), '300');
      assert.equal(await figure('Markers read'), '2,000');
      assert.equal(await figure('Markers kept'), '1,032');
      await report.getByText(/^markers removed by the filters/).click();
      await report
        .getByText(/^genotypes\.vcf\.gz, line \d+: minor allele frequency/)
        .first()
        .waitFor(WAIT);
      assert.match(await report.getByRole('row', { name: /^GY/ }).textContent(), /^GY\d+/);
      await shoot(page, 'programme-import-report');

      await useImportedProgramme(page, dialog, WAIT);
      await datasetIs(page, NAME);
      const imported = page.locator('[data-programme^="small-programme-"]');
      await imported.getByText('In use').waitFor(WAIT);
      // Settings names the model the engine now loads: the programme's own.
      await page.getByText(/\/tandura\/programmes\/small-programme-[0-9a-f]{6}\/bundle$/).waitFor(WAIT);
      await imported.scrollIntoViewIfNeeded();
      await shoot(page, 'programmes-card');
    });

    test('its files are its source, its lines are in Line Explorer, and a cross of two of them is saved', async () => {
      await visit(page, '/');
      await page.getByText('pedigree.csv, phenotypes.csv, genotypes.vcf.gz, map.csv').waitFor(WAIT);
      await visit(page, '/lines');
      await page.getByText('300 of 300 lines').waitFor(WAIT);
      await page.getByRole('searchbox', { name: 'Search LINE_ID' }).fill('GID_397');
      await page.getByText('1 of 300 lines').waitFor(WAIT);
      await page
        .getByRole('region', { name: 'Lines table' })
        .getByRole('row')
        .filter({ hasText: /^GID_397/ })
        .waitFor(WAIT);

      const save = await openSaveForTrainedCross(page, WAIT);
      await save.getByRole('textbox', { name: 'Candidate name' }).fill('Own cross');
      await save.getByRole('button', { name: 'Save Candidate' }).click();
      await save.waitFor({ state: 'detached', ...WAIT });
      assert.deepEqual(await candidateNames(page), ['Own cross']);
    });

    test('each programme keeps its own candidates as the user switches back and forth', async () => {
      await useProgramme(page, 'Sample programme (simulated)', 'Sample programme (simulated)');
      assert.deepEqual(await candidateNames(page), ['Sample pick']);
      await useProgramme(page, NAME, NAME);
      assert.deepEqual(await candidateNames(page), ['Own cross']);
    });
  },
);
