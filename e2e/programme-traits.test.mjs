// Programmes of other traits in Chromium against serve mode, imported from Settings and then analysed in Cross
// Lab and ranked in Breed Designer, which show exactly each programme's traits: the small exported programme's
// phenotypes reshaped as a breeder keeps them (GY and NO dropped, plant height and a chalk score of its own, head
// rice on three lines), and a programme of grain yield alone with no pedigree file and 40,000 markers.
import assert from 'node:assert/strict';
import {
  copyFileSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  statSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { after, before, describe, test } from 'node:test';
import { openApp } from './support/browser.mjs';
import {
  chooseImportFiles,
  openImportDialog,
  useImportedProgramme,
  visit,
  waitForParents,
} from './support/page-steps.mjs';
import { appPath, buildDir, startServe } from './support/serve.mjs';

const WAIT = { timeout: 90_000 };
// Written by the build: `tandura-simulate --small --export` (300 lines, 200 genotyped, 2,000 markers).
const fixture = path.resolve(path.dirname(appPath()), '../data/small-programme');
const NAME = 'Own traits programme';

/**
 * The export's phenotypes with DTF and LB kept, PH (plant height) made from the yield, CHALK a whole 1–9 score
 * made from stem rot, and HR recorded on three lines only, too few to fit.
 */
function reshapedPhenotypes() {
  const [header, ...rows] = readFileSync(path.join(fixture, 'phenotypes.csv'), 'utf8').trim().split('\n');
  const at = Object.fromEntries(header.split(',').map((name, index) => [name, index]));
  const out = ['line_id,trial,year,DTF,LB,PH,CHALK,HR'];
  rows.forEach((row, index) => {
    const cells = row.split(',');
    const gy = cells[at.GY];
    const no = cells[at.NO];
    const ph = gy === '' ? '' : (Number(gy) / 80).toFixed(0);
    const chalk = no === '' ? '' : String(Math.min(9, Math.max(1, Math.round(Number(no)))));
    const hr = index < 3 ? '61.5' : '';
    out.push(
      [cells[at.line_id], cells[at.trial], cells[at.year], cells[at.DTF], cells[at.LB], ph, chalk, hr].join(
        ',',
      ),
    );
  });
  return out.join('\n') + '\n';
}

/**
 * Generates, agreeing to rank on traits with weak evidence where the view asks, and waits for `outcome`: the
 * small programme's own traits are fitted on few records.
 */
async function generate(page, outcome) {
  await page.getByRole('button', { name: 'Generate Candidate Pairs' }).click();
  const asked = page.getByRole('dialog', { name: 'Rank on traits with weak evidence?' });
  await asked.or(outcome).first().waitFor(WAIT);
  if (await asked.isVisible()) await asked.getByRole('button', { name: 'Rank anyway' }).click();
  await outcome.first().waitFor(WAIT);
}

describe(
  'a programme of other traits in the browser',
  { skip: !existsSync(path.join(fixture, 'genotypes.vcf.gz')) && 'small programme not exported' },
  () => {
    const scratch = mkdtempSync(path.join(tmpdir(), 'tandura-programme-traits-'));
    const folder = path.join(scratch, 'import');
    const answers = path.join(scratch, 'answers');
    let host;
    let browser;
    let page;

    before(async () => {
      writeFileSync(answers, '');
      mkdirSync(folder);
      for (const file of ['pedigree.csv', 'genotypes.vcf.gz', 'map.csv'])
        copyFileSync(path.join(fixture, file), path.join(folder, file));
      writeFileSync(path.join(folder, 'phenotypes.csv'), reshapedPhenotypes());
      host = await startServe({
        configDir: path.join(scratch, 'config'),
        dataDir: path.join(scratch, 'data'),
        args: ['--import-root', folder],
        env: { TANDURA_TEST_DIALOG_ANSWERS: answers },
      });
      browser = await openApp(host.url, { viewport: { width: 1280, height: 1000 } });
      page = browser.page;
      await page.locator('header').getByText('Sample programme (simulated)', { exact: true }).waitFor(WAIT);
    });

    after(async () => {
      await browser?.close();
      await host?.stop();
      rmSync(scratch, { recursive: true, force: true });
    });

    test('imports from Settings and is used', async () => {
      const dialog = await openImportDialog(page, NAME);
      await chooseImportFiles(
        page,
        dialog,
        answers,
        [
          ['Pedigree (CSV, optional)', path.join(folder, 'pedigree.csv')],
          ['Phenotypes (CSV)', path.join(folder, 'phenotypes.csv')],
          ['Genotypes (VCF or HapMap)', path.join(folder, 'genotypes.vcf.gz')],
        ],
        WAIT,
      );
      await dialog
        .getByRole('textbox', { name: 'Genetic map (CSV, optional)', exact: true })
        .fill(path.join(folder, 'map.csv'));
      await dialog.getByRole('button', { name: 'Start import' }).click();
      await dialog.getByText('The import is complete.').waitFor(WAIT);
      await useImportedProgramme(page, dialog, WAIT);
      await page.locator('header').getByText(NAME, { exact: true }).waitFor(WAIT);
    });

    test('Cross Lab estimates the modelled traits and says why head rice has none', async () => {
      // Two lines the engine was trained on as parents for every modelled trait.
      const [parentA, parentB] = await page.evaluate(async () => {
        const { traits } = await globalThis.__tanduraClient.start();
        const [first, ...rest] = Object.values(traits).map((entry) => new Set(entry.training_parent_ids));
        return [...first].filter((id) => rest.every((ids) => ids.has(id)));
      });
      await visit(page, `/cross-lab?a=${encodeURIComponent(parentA)}&b=${encodeURIComponent(parentB)}`);
      await waitForParents(page, { A: parentA, B: parentB }, WAIT);
      await page.getByRole('button', { name: 'Analyze Cross' }).click();
      await page.getByText('Analysis complete').waitFor(WAIT);
      const rows = await page
        .getByRole('table', { name: 'Modeled Cross-level Estimates' })
        .locator('tbody tr')
        .evaluateAll((list) => list.map((row) => [...row.cells].map((cell) => cell.textContent.trim())));
      // Each name may be followed by its evidence mark.
      assert.deepEqual(
        rows.map((cells) => cells[0].replace(/\)[^)]*$/, ')')),
        ['Days to Flowering (DTF)', 'Leaf Blast (LB)', 'PH (PH)', 'CHALK (CHALK)', 'HR (HR)'],
      );
      for (const cells of rows.slice(0, 4)) assert.match(cells[1], /^-?[\d,]+(\.\d)?$/, cells.join(' | '));
      assert.match(rows[4][1], /^Not modelled: /, rows[4].join(' | '));
      assert.equal(await page.getByText('Grain Yield').count(), 0);
    });

    test('Breed Designer weights those traits, asks their directions, and ranks by them', async () => {
      await visit(page, '/breed-designer');
      await page.waitForFunction(
        () => /Selected: [1-9]/.test(globalThis.document.body.textContent ?? ''),
        null,
        WAIT,
      );
      const weights = await page
        .getByRole('spinbutton', { name: / weight$/ })
        .evaluateAll((fields) => fields.map((field) => field.closest('label').textContent.trim()));
      assert.deepEqual(weights, ['DTF weight', 'LB weight', 'PH weight', 'CHALK weight']);
      await page.getByText(/^HR cannot be weighted: /).waitFor(WAIT);

      await page.getByRole('spinbutton', { name: 'PH weight' }).fill('1');
      await generate(
        page,
        page.getByRole('alert').getByText('Select a flowering time priority: earlier or later flowering.'),
      );
      await page.getByRole('combobox', { name: 'DTF priority' }).click();
      await page.getByRole('option', { name: 'Earlier flowering' }).click();
      await generate(
        page,
        page.getByRole('alert').getByText('Select a ranking direction for PH: lower or higher is better.'),
      );
      await page.getByRole('combobox', { name: 'PH priority' }).click();
      await page.getByRole('option', { name: 'Lower is better' }).click();
      const first = page.getByRole('row').filter({ hasText: 'C-001' });
      await generate(page, first);
      const figures = (await first.getByRole('cell').allTextContents()).at(-1);
      assert.match(figures, /^DTF: [\d.,]+PH: [\d,]+$/, figures);
    });
  },
);

const simulator = path.join(buildDir(), 'tools/simulate/tandura-simulate');

/** A simulated programme of 400 lines, 300 genotyped at 40,000 markers, as the breeder's files in `folder`. */
function exportLargeProgramme(folder) {
  execFileSync(
    simulator,
    ['--lines', '400', '--genotyped', '300', '--markers', '40000', '--export', folder],
    {
      stdio: 'ignore',
    },
  );
}

/** The export with grain yield alone: the other traits' columns dropped, and no pedigree file at all. */
function yieldOnly(folder) {
  const table = (file) => readFileSync(path.join(folder, file), 'utf8').trim().split('\n');
  const [header, ...rows] = table('phenotypes.csv');
  const at = Object.fromEntries(header.split(',').map((name, index) => [name, index]));
  const kept = rows.map((row) => row.split(',')).filter((cells) => cells[at.GY] !== '');
  writeFileSync(
    path.join(folder, 'phenotypes.csv'),
    ['line_id,trial,year,GY', ...kept.map((cells) => [0, 1, 2, at.GY].map((i) => cells[i]).join(','))].join(
      '\n',
    ) + '\n',
  );
  rmSync(path.join(folder, 'pedigree.csv'));
}

describe(
  'a programme of grain yield alone, without a pedigree, in the browser',
  { skip: !existsSync(simulator) && 'simulator not built' },
  () => {
    const scratch = mkdtempSync(path.join(tmpdir(), 'tandura-yield-only-'));
    const folder = path.join(scratch, 'import');
    const YIELD_ONLY = 'Yield only';
    const PLAN = 'Yield block for the wet season';
    let host;
    let browser;
    let page;

    before(async () => {
      exportLargeProgramme(folder);
      yieldOnly(folder);
      host = await startServe({
        configDir: path.join(scratch, 'config'),
        dataDir: path.join(scratch, 'data'),
        args: ['--import-root', folder],
      });
      browser = await openApp(host.url, { viewport: { width: 1280, height: 1000 } });
      page = browser.page;
      await page.locator('header').getByText('Sample programme (simulated)', { exact: true }).waitFor(WAIT);
    });

    after(async () => {
      await browser?.close();
      await host?.stop();
      rmSync(scratch, { recursive: true, force: true });
    });

    test('imports its three files, typed from the import folder, and is used', async () => {
      assert.ok(statSync(path.join(folder, 'genotypes.vcf.gz')).size > 1_000_000, 'a 40,000-marker VCF');
      const dialog = await openImportDialog(page, YIELD_ONLY);
      // The pedigree is left empty: its lines are those of the phenotypes and the genotypes.
      for (const [label, file] of [
        ['Phenotypes (CSV)', 'phenotypes.csv'],
        ['Genotypes (VCF or HapMap)', 'genotypes.vcf.gz'],
        ['Genetic map (CSV, optional)', 'map.csv'],
      ])
        await dialog.getByRole('textbox', { name: label, exact: true }).fill(path.join(folder, file));
      await dialog.getByRole('button', { name: 'Start import' }).click();
      await dialog.getByText('The import is complete.').waitFor(WAIT);
      await useImportedProgramme(page, dialog, WAIT);
      await page.locator('header').getByText(YIELD_ONLY, { exact: true }).waitFor(WAIT);
    });

    test('Model Insights gives the line-level figures and says why there are no cross-level ones', async () => {
      await visit(page, '/model-insights');
      await page.getByText(/^No cross-level figures: the pedigree records no crosses/).waitFor(WAIT);
      const rows = await page
        .getByRole('table', { name: 'Line-level validation' })
        .locator('tbody tr')
        .evaluateAll((list) => list.map((row) => [...row.cells].map((cell) => cell.textContent.trim())));
      assert.equal(rows.length, 1);
      assert.equal(rows[0][0], 'GY');
      assert.match(rows[0][1], /^0\.\d+ \(-?0\.\d+ – 0\.\d+\)$/);
    });

    test('Cross Lab estimates grain yield for a pair and saves it', async () => {
      const [parentA, parentB] = await page.evaluate(async () => {
        const { traits } = await globalThis.__tanduraClient.start();
        return traits.GY.training_parent_ids;
      });
      await visit(page, `/cross-lab?a=${encodeURIComponent(parentA)}&b=${encodeURIComponent(parentB)}`);
      await waitForParents(page, { A: parentA, B: parentB }, WAIT);
      await page.getByRole('button', { name: 'Analyze Cross' }).click();
      await page.getByText('Analysis complete').waitFor(WAIT);
      const rows = await page
        .getByRole('table', { name: 'Modeled Cross-level Estimates' })
        .locator('tbody tr')
        .evaluateAll((list) => list.map((row) => [...row.cells].map((cell) => cell.textContent.trim())));
      assert.equal(rows.length, 1);
      assert.equal(rows[0][0].replace(/\)[^)]*$/, ')'), 'Grain Yield (GY)');
      // Mean, progeny SD and usefulness, each in whole kg/ha.
      for (const figure of rows[0].slice(1, 4)) assert.match(figure, /^[\d,]+/, rows[0].join(' | '));
      assert.equal(await page.getByText('Days to Flowering').count(), 0);

      await page.getByRole('button', { name: 'Save Candidate' }).click();
      const save = page.getByRole('dialog', { name: 'Save Cross Candidate' });
      await save.getByRole('button', { name: 'Save Candidate' }).click();
      await page.getByText(`Saved as the candidate "${parentA} × ${parentB}".`).waitFor(WAIT);
    });

    test('Breed Designer ranks pairs and makes a crossing plan on grain yield, and saves the plan', async () => {
      await visit(page, '/breed-designer');
      await page.getByText(/^Ranking covers the genotyped lines of /).waitFor(WAIT);
      const weights = await page
        .getByRole('spinbutton', { name: / weight$/ })
        .evaluateAll((fields) => fields.map((field) => field.closest('label').textContent.trim()));
      assert.deepEqual(weights, ['GY weight']);
      const first = page.getByRole('row').filter({ hasText: 'C-001' });
      await generate(page, first);
      assert.match((await first.getByRole('cell').allTextContents()).at(-1), /^GY: [\d,]+$/);

      await page.getByRole('button', { name: 'Crossing plan' }).click();
      await page.getByRole('textbox', { name: 'Plan name' }).fill(PLAN);
      await page.getByRole('spinbutton', { name: 'Number of crosses' }).fill('5');
      await page.getByRole('button', { name: 'Make crossing plan' }).click();
      const crosses = page.getByRole('table', { name: 'Crosses of the plan' });
      const asked = page.getByRole('dialog', { name: 'Rank on traits with weak evidence?' });
      await asked.or(crosses).first().waitFor(WAIT);
      if (await asked.isVisible()) await asked.getByRole('button', { name: 'Rank anyway' }).click();
      await crosses.waitFor(WAIT);
      assert.equal(await crosses.locator('tbody tr').count(), 5);
      await page.getByRole('button', { name: 'Save plan' }).click();
      await page.getByText(`5 crosses saved and 0 saved before tagged "${PLAN}".`).waitFor(WAIT);

      // The workspace lists them with the plan's name as their tag, cut at its end where it is long.
      await visit(page, '/candidates');
      const tag = page
        .getByRole('row')
        .locator('[data-slot="badge"]', { hasText: PLAN.slice(0, 5) })
        .first();
      await tag.waitFor(WAIT);
      const shown = await tag.evaluate((badge) => {
        const text = badge.querySelector('span');
        return text
          ? {
              start: text.getBoundingClientRect().left >= badge.getBoundingClientRect().left,
              cut: text.scrollWidth > text.clientWidth,
            }
          : null;
      });
      assert.deepEqual(shown, { start: true, cut: true });
    });
  },
);
