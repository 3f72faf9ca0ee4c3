// Cross Lab and Breed Designer in Chromium against serve mode with the real data, engine and workspace database.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { parse } from 'csv-parse/sync';
import { openApp, openBrowser } from './support/browser.mjs';
import {
  chooseLanguage,
  modelReadyCount,
  pickRowAction,
  rankAnyway,
  visit,
  waitForParents,
} from './support/page-steps.mjs';
import { startServe } from './support/serve.mjs';

const WAIT = { timeout: 90_000 };
const WIDE = { width: 1280, height: 800 };
const NARROW = { width: 1024, height: 768 };
// Set TANDURA_SCREENSHOTS=1 to refresh the pictures of both views in docs/screenshots/.
const SHOTS = process.env.TANDURA_SCREENSHOTS === '1';
const shotDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../docs/screenshots');

async function shoot(page, name, scrollTo) {
  if (!SHOTS) return;
  mkdirSync(shotDir, { recursive: true });
  if (scrollTo) await scrollTo.evaluate((element) => element.scrollIntoView({ block: 'start' }));
  await page.screenshot({ path: path.join(shotDir, `${name}.jpg`), type: 'jpeg', quality: 70 });
}

async function setTheme(page, theme) {
  await page.evaluate((value) => globalThis.localStorage.setItem('tandura-theme', value), theme);
  await page.reload();
  await page.getByRole('navigation', { name: 'Primary' }).waitFor(WAIT);
}

/** A result row is two lines, the pair's and the figures', each cell one line high (waits for the layout). */
async function assertTwoLines(page, row) {
  await row.scrollIntoViewIfNeeded();
  await page.waitForFunction(
    (element) =>
      [...element.children].every((cell) => {
        const height = cell.getBoundingClientRect().height;
        return height > 0 && height < 1.5 * parseFloat(getComputedStyle(cell).lineHeight);
      }),
    await row.elementHandle(),
    WAIT,
  );
}

/** Ranks the pool on all four traits, so every ranked pair is a valid parent pair for every trait. */
async function rankOnEveryTrait(page) {
  for (const code of ['DTF', 'NO', 'LB'])
    await page.getByRole('spinbutton', { name: `${code} weight` }).fill('1');
  await page.getByRole('combobox', { name: 'DTF priority' }).click();
  await page.getByRole('option', { name: 'Earlier flowering' }).click();
  await page.getByRole('button', { name: 'Generate Candidate Pairs' }).click();
  await rankAnyway(page, WAIT);
  const second = page.getByRole('row').filter({ hasText: 'C-002' });
  await second.waitFor(WAIT);
  return second;
}

describe('decision views in serve mode', () => {
  let host;
  let browser;
  let page;
  let db;

  const candidates = async () =>
    host.invoke('plugin:sql|select', {
      db,
      query:
        'SELECT name, parent_a, parent_b, source, review_status, tags, analysis_json FROM candidates ORDER BY name',
      values: [],
    });

  before(async () => {
    host = await startServe();
    db = await host.invoke('plugin:sql|load', { db: 'sqlite:tandura.db' });
    browser = await openApp(host.url, { viewport: WIDE });
    page = browser.page;
  });

  after(async () => {
    await browser?.close();
    await host?.stop();
  });

  test('Breed Designer ranks the eligible pool and saves one row twice, as "Save" and as "Add"', async () => {
    await visit(page, '/breed-designer');
    const generate = page.getByRole('button', { name: 'Generate Candidate Pairs' });
    await page.waitForFunction(
      () => /Selected: [1-9]/.test(globalThis.document.body.textContent ?? ''),
      null,
      WAIT,
    );
    await generate.click();
    await rankAnyway(page, WAIT);
    const first = page.getByRole('row').filter({ hasText: 'C-001' });
    await first.waitFor(WAIT);
    await page.getByRole('row').filter({ hasText: 'C-050' }).waitFor(WAIT);
    assert.match(
      (await page.getByText('eligible pairs not yet crossed | best first').textContent()) ?? '',
      /eligible/,
    );
    // One line for the pair, its score to four places and its actions, one for the figures, yield in whole
    // kg/ha as the units line says.
    const cells = await first.getByRole('cell').allTextContents();
    assert.match(cells[3], /^\d\.\d{4}$/, cells.join(' | '));
    assert.match(cells.at(-1), /^GY: [\d,]+$/, cells.join(' | '));
    await page.getByText('Units: GY kg/ha', { exact: true }).waitFor(WAIT);
    const [parentA, parentB] = await first
      .getByRole('cell')
      .evaluateAll((cells) => cells.slice(1, 3).map((cell) => cell.textContent.trim()));

    await pickRowAction(page, first, 'Save', WAIT);
    const savedLink = first.getByRole('link', { name: 'Saved' });
    await savedLink.waitFor(WAIT);
    // The trade-off plot holds every ranked pair, yield against the score, with the saved pair marked.
    const plot = page.getByRole('region', { name: 'Trade-off of the ranked pairs' });
    await plot.getByRole('img', { name: /^Prioritization Score against Grain Yield \(GY\)\./ }).waitFor(WAIT);
    const points = await plot
      .locator('tbody tr')
      .evaluateAll((rows) => rows.map((row) => [row.cells[0].textContent, row.cells[3].textContent]));
    assert.equal(points.length, 50);
    assert.deepEqual(
      points.filter(([, saved]) => saved === 'Yes'),
      [[`${parentA} × ${parentB}`, 'Yes']],
    );
    // "Add" stores a second candidate of the pair, once confirmed; once it is stored, the row links to it instead.
    const firstHref = await savedLink.getAttribute('href');
    await pickRowAction(page, first, 'Add', WAIT);
    await page
      .getByRole('alertdialog', { name: 'Add a second copy?' })
      .getByRole('button', { name: 'Add a second copy' })
      .click();
    await savedLink.and(page.locator(`:not([href="${firstHref}"])`)).waitFor(WAIT);
    const rows = (await candidates()).filter((row) => row.source === 'breed-designer');
    await page.getByText('Saved candidates go to your').waitFor(WAIT);
    await shoot(page, 'breed-designer-light', page.getByText('Candidate Results'));

    assert.deepEqual(
      rows.map((row) => [row.name, row.parent_a, row.parent_b, JSON.parse(row.tags)]),
      [
        [`${parentA} × ${parentB}`, parentA, parentB, []],
        [`${parentA} × ${parentB} (C-001)`, parentA, parentB, []],
      ],
    );
    const analysis = JSON.parse(rows[0].analysis_json);
    assert.deepEqual(Object.keys(analysis), [
      'bundleVersion',
      'predictions',
      'objectives',
      'weights',
      'applicationScore',
      'isHistoricalPair',
    ]);
    assert.deepEqual(analysis.objectives, { GY: 'maximize' });
    assert.equal(analysis.isHistoricalPair, false);

    // "Export results": the settings the ranking was made with, then one CSV row per ranked pair in rank order,
    // with the figures the rows were saved with, in each trait's decimals (serve mode has no file dialog, so the
    // file is a download).
    await page.getByRole('button', { name: 'Export results' }).click();
    const [results] = await Promise.all([
      page.waitForEvent('download', WAIT),
      page.getByRole('menuitem', { name: 'Results with their settings (CSV)' }).click(),
    ]);
    assert.match(results.suggestedFilename(), /^tandura-breed-designer-results-\d{4}-\d{2}-\d{2}\.csv$/);
    const [block, table] = readFileSync(await results.path(), 'utf8').split('\r\n\r\n');
    const settings = Object.fromEntries(
      parse(block, { columns: true }).map((row) => [row.setting, row.value]),
    );
    assert.deepEqual(
      [settings.model, settings.criterion, settings['pairs asked for'], settings['max uses per parent']],
      ['final-v1', 'predicted mean', '50', 'no limit'],
    );
    const records = parse(table, { columns: true });
    assert.deepEqual(
      records.map((record) => [record.rank, record.cross]),
      Array.from({ length: 50 }, (_, at) => [String(at + 1), `C-${String(at + 1).padStart(3, '0')}`]),
    );
    const [top] = records;
    const pairs = (record) =>
      Object.entries(record)
        .map(([code, value]) => `${code} ${value}`)
        .join('; ');
    assert.deepEqual(
      [
        top['female (parent A)'],
        top['male (parent B)'],
        top['GY units'],
        top['model bundle'],
        top.objectives,
        top.weights,
      ],
      [parentA, parentB, 'kg/ha', 'final-v1', pairs(analysis.objectives), pairs(analysis.weights)],
    );
    assert.equal(top['GY estimate'], String(Math.round(analysis.predictions.GY.value)));
    assert.equal(top.score, String(Number(analysis.applicationScore.toFixed(4))));

    // The row links to the candidate it saved last, the first one having linked to the first.
    const ids = await host.invoke('plugin:sql|select', {
      db,
      query: 'SELECT id FROM candidates WHERE name IN ($1, $2) ORDER BY name',
      values: [`${parentA} × ${parentB}`, `${parentA} × ${parentB} (C-001)`],
    });
    assert.deepEqual(
      [firstHref, await savedLink.getAttribute('href')],
      ids.map(({ id }) => `/candidates?select=${encodeURIComponent(id)}`),
    );
  });

  test('Cross Lab analyses a genotyped pair and saves exactly what the engine answered', async () => {
    // Two lines the engine accepts as parents for all four traits: a pair ranked on every trait.
    const second = await rankOnEveryTrait(page);
    assert.match((await second.textContent()) ?? '', /GY: .*DTF: .*NO: .*LB: /);
    // Four traits weighted: a row is two lines at 1280 px, and at 1024 px in Bahasa Indonesia's longer words.
    await assertTwoLines(page, second);
    // The view scrolls inside its frame: nothing in the results makes the page itself taller than the window.
    assert.equal(
      await page.evaluate(() => globalThis.document.scrollingElement.scrollHeight - globalThis.innerHeight),
      0,
    );
    const [parentA, parentB] = await second
      .getByRole('cell')
      .evaluateAll((cells) => cells.slice(1, 3).map((cell) => cell.textContent.trim()));
    await page.setViewportSize(NARROW);
    await chooseLanguage(page, 'indonesian', WAIT);
    try {
      await visit(page, '/breed-designer');
      await assertTwoLines(page, second);
    } finally {
      await chooseLanguage(page, 'english', WAIT);
      await page.setViewportSize(WIDE);
      await visit(page, '/breed-designer');
    }
    await pickRowAction(page, second, 'Open in Cross Lab', WAIT);
    await waitForParents(page, { A: parentA }, WAIT);
    assert.equal(await page.getByRole('textbox', { name: 'Parent B' }).inputValue(), parentB);

    await page.getByRole('button', { name: 'Analyze Cross' }).click();
    const outcome = page.getByText('Analysis complete').or(page.getByRole('alert'));
    await outcome.first().waitFor(WAIT);
    assert.equal(await outcome.first().textContent(), 'Analysis complete');
    await page.getByText('Not crossed before in this programme').waitFor(WAIT);
    const estimates = await page
      .getByRole('table', { name: 'Modeled Cross-level Estimates' })
      .getByRole('row')
      .evaluateAll((rows) => rows.slice(1).map((row) => row.children[1].textContent.trim()));
    assert.equal(estimates.length, 4);
    for (const value of estimates) assert.match(value, /^-?[\d,]+(\.\d)?$/);
    // Every trait's progeny SD and its best progeny in the trait's better direction (DTF: earlier).
    const spread = await page
      .getByRole('table', { name: 'Modeled Cross-level Estimates' })
      .getByRole('row')
      .evaluateAll((rows) =>
        rows.slice(1).map((row) => [row.children[2].textContent, row.children[3].textContent]),
      );
    // A rating's (NO, LB) best progeny is shown within its 0–9 scale; where the model's figure passes the
    // scale, a note names it.
    const held = /Held within the 0\.0–9\.0 scale; the model gives -?[\d.]+\.$/;
    assert.deepEqual(
      spread.map(([, usefulness]) => usefulness.replace(held, '').replace(/^[-\d,.]+/, '')),
      ['Highest 10% of progeny', 'Lowest 10% of progeny', 'Lowest 10% of progeny', 'Lowest 10% of progeny'],
    );
    for (const [, usefulness] of spread.slice(2)) {
      const shownValue = Number(usefulness.match(/^-?[\d.]+/)[0]);
      assert.ok(shownValue >= 0 && shownValue <= 9, usefulness);
    }
    for (const [sd] of spread) assert.match(sd, /^[\d,]+(\.\d)?$/);
    await shoot(page, 'cross-lab-light');

    await page.getByRole('button', { name: 'Save Candidate' }).click();
    const dialog = page.getByRole('dialog', { name: 'Save Cross Candidate' });
    assert.equal(
      await dialog.getByRole('textbox', { name: 'Candidate name' }).inputValue(),
      `${parentA} × ${parentB}`,
    );
    await dialog.getByRole('button', { name: 'Save Candidate' }).click();
    await dialog.waitFor({ state: 'detached', ...WAIT });

    const [row] = (await candidates()).filter((candidate) => candidate.source === 'cross-lab');
    assert.equal(row.name, `${parentA} × ${parentB}`);
    assert.deepEqual(
      [row.parent_a, row.parent_b, row.review_status, JSON.parse(row.tags)],
      [parentA, parentB, 'draft', []],
    );
    const analysis = JSON.parse(row.analysis_json);
    assert.deepEqual(Object.keys(analysis), ['bundleVersion', 'predictions', 'isHistoricalPair']);
    assert.equal(analysis.bundleVersion, 'final-v1');
    assert.equal(analysis.isHistoricalPair, false);
    // Stored as answered, shown with each trait's decimals: yield whole, the others to one place.
    const shown = (digits) =>
      new Intl.NumberFormat('en-US', { minimumFractionDigits: digits, maximumFractionDigits: digits });
    const DIGITS = [
      ['GY', 0],
      ['DTF', 1],
      ['NO', 1],
      ['LB', 1],
    ];
    assert.deepEqual(
      DIGITS.map(([code, digits]) => shown(digits).format(analysis.predictions[code].value)),
      estimates,
    );
    assert.deepEqual(
      DIGITS.map(([code, digits]) => shown(digits).format(analysis.predictions[code].progeny_sd)),
      spread.map(([sd]) => sd),
    );

    // The same default name again is refused, and the dialog says so.
    await page.getByRole('button', { name: 'Save Candidate' }).click();
    await dialog.getByRole('button', { name: 'Save Candidate' }).click();
    await dialog.getByText(`A candidate named "${parentA} × ${parentB}" already exists.`).waitFor(WAIT);
    // It offers the candidate that holds the pair instead; updating it keeps one candidate and records the change.
    await dialog.getByText(`This pair is already saved as "${parentA} × ${parentB}".`).waitFor(WAIT);
    await dialog.getByRole('button', { name: 'Update the existing candidate' }).click();
    await dialog.waitFor({ state: 'detached', ...WAIT });
    await page.getByText(`Updated the existing candidate "${parentA} × ${parentB}".`).waitFor(WAIT);
    assert.equal((await candidates()).filter((candidate) => candidate.source === 'cross-lab').length, 1);

    // A research note is kept in the workspace: after a reload, Cross Lab still lists it under the pair.
    await page.getByRole('button', { name: 'Add Research Note' }).click();
    const noteDialog = page.getByRole('dialog', { name: 'Add Research Note' });
    await noteDialog.getByRole('textbox', { name: 'Note' }).fill('check lodging in the wet season');
    await noteDialog.getByRole('button', { name: 'Save Note' }).click();
    await noteDialog.waitFor({ state: 'detached', ...WAIT });
    await page.getByText('check lodging in the wet season').waitFor(WAIT);
    await page.reload();
    await page.getByText('check lodging in the wet season').waitFor(WAIT);
  });

  test('Breed Designer ranks by usefulness using each parent at most once, and saves both figures', async () => {
    await visit(page, '/breed-designer');
    await page.waitForFunction(
      () => /Selected: [1-9]/.test(globalThis.document.body.textContent ?? ''),
      null,
      WAIT,
    );
    await page.getByRole('combobox', { name: 'Rank by' }).click();
    await page.getByRole('option', { name: 'Usefulness (best 10% of progeny)' }).click();
    await page.getByRole('spinbutton', { name: 'Use each parent at most N times' }).fill('1');
    await page.getByRole('button', { name: 'Generate Candidate Pairs' }).click();
    await rankAnyway(page, WAIT);
    const last = page.getByRole('row').filter({ hasText: 'C-050' });
    await last.waitFor(WAIT);
    // Each trait line shows the figure the pair was ranked on beside its mean.
    assert.match((await last.textContent()) ?? '', /GY: [\d,]+ · best 10%: [\d,]+/);
    // On the sample's own recorded families usefulness orders GY's best progeny no better than the mean.
    await page
      .getByText(
        'In this programme’s recorded families, usefulness ordered the best progeny no better than the mean for GY (r 0.57 against 0.59, 259 families).',
      )
      .waitFor(WAIT);

    const parents = await page
      .getByRole('row')
      .filter({ hasText: /C-\d{3}/ })
      .evaluateAll((rows) =>
        rows.flatMap((row) => [...row.children].slice(1, 3).map((cell) => cell.textContent.trim())),
      );
    assert.equal(parents.length, 100);
    assert.equal(new Set(parents).size, 100, 'no parent is used twice');

    await pickRowAction(page, last, 'Add', WAIT);
    await last.getByRole('link', { name: 'Saved' }).waitFor(WAIT);
    // Ranked by usefulness, with its mark: still two lines.
    await assertTwoLines(page, last);
    const [row] = (await candidates()).filter((candidate) => candidate.name.endsWith('(C-050)'));
    const { GY } = JSON.parse(row.analysis_json).predictions;
    assert.equal(GY.usefulness_direction, 'maximize');
    assert.ok(GY.progeny_sd > 0 && GY.usefulness > GY.value, JSON.stringify(GY));
  });

  test('Line Explorer fills each parent slot alone, and Cross Lab keeps its analysis and plot across views', async () => {
    await visit(page, '/lines');
    await page.getByRole('combobox', { name: 'Model-ready' }).click();
    await page.getByRole('option', { name: 'Yes' }).click();
    const rows = page.locator('tbody tr[data-line-id]');
    // Filtered: the first rows are now marked model-ready.
    await rows.nth(1).getByRole('img', { name: 'Model-ready' }).waitFor(WAIT);
    const [a, b] = await rows.evaluateAll((all) => all.slice(0, 2).map((row) => row.dataset.lineId));

    await rows
      .nth(0)
      .getByRole('link', { name: `Use as Parent A for ${a}` })
      .click();
    await waitForParents(page, { A: a }, WAIT);
    await visit(page, '/lines');
    await page
      .locator(`tbody tr[data-line-id="${b}"]`)
      .getByRole('link', { name: `Use as Parent B for ${b}` })
      .click();
    await page.waitForURL((url) => url.pathname === '/cross-lab' && url.search === `?b=${b}`, WAIT);
    await waitForParents(page, { B: b }, WAIT);
    // Choosing B left A alone, and the row's tooltip went with the row.
    assert.equal(await page.getByRole('textbox', { name: 'Parent A' }).inputValue(), a);
    assert.equal(await page.getByRole('textbox', { name: 'Parent B' }).inputValue(), b);
    assert.equal(await page.getByRole('tooltip').count(), 0);

    await page.getByRole('button', { name: 'Analyze Cross' }).click();
    await page.getByText('Analysis complete').waitFor(WAIT);
    const caption = 'Parents, cross mean and progeny spread';
    const plotRows = () =>
      page
        .getByRole('table', { name: caption })
        .locator('tbody tr')
        .evaluateAll((all) => all.map((row) => row.cells[0].textContent));
    await page.getByRole('table', { name: caption }).waitFor({ state: 'attached', ...WAIT });
    assert.deepEqual(await plotRows(), ['GY', 'DTF', 'NO', 'LB']);
    // Like with like: the parents' breeding values, whose mean the cross mean is, beside their observed means.
    const plotTable = page.getByRole('table', { name: caption });
    await plotTable
      .locator('th')
      .filter({ hasText: /^Parent A breeding value$/ })
      .waitFor({ state: 'attached', ...WAIT });
    const gyCells = await plotTable
      .locator('tbody tr')
      .first()
      .evaluate((row) => [...row.cells].map((cell) => Number(cell.textContent.replaceAll(',', ''))));
    const [, valueA, valueB, crossMean] = gyCells;
    assert.ok(Math.abs((valueA + valueB) / 2 - crossMean) <= 1, gyCells.join(' | '));

    await visit(page, '/breed-designer');
    await page.getByRole('button', { name: 'Generate Candidate Pairs' }).waitFor(WAIT);
    await visit(page, '/cross-lab');
    await page.getByText('Analysis complete').waitFor(WAIT);
    assert.equal(await page.getByRole('textbox', { name: 'Parent A' }).inputValue(), a);
    assert.equal(await page.getByRole('textbox', { name: 'Parent B' }).inputValue(), b);
    await page.getByRole('table', { name: caption }).waitFor({ state: 'attached', ...WAIT });
    assert.deepEqual(await plotRows(), ['GY', 'DTF', 'NO', 'LB']);

    // B's line chosen as A: both slots keep what they were given, and the clash is named.
    await visit(page, '/lines');
    await page
      .locator(`tbody tr[data-line-id="${b}"]`)
      .getByRole('link', { name: `Use as Parent A for ${b}` })
      .click();
    await page.getByRole('alert').filter({ hasText: 'Parent B is the same line as Parent A.' }).waitFor(WAIT);
    assert.equal(await page.getByRole('textbox', { name: 'Parent A' }).inputValue(), b);
    assert.equal(await page.getByRole('textbox', { name: 'Parent B' }).inputValue(), b);
  });

  test('Breed Designer keeps its pool, weights, rules and results across views', async () => {
    await visit(page, '/breed-designer');
    const selected = page.getByText(/^Selected: [\d,]+ lines$/);
    await selected.waitFor(WAIT);
    await page.getByRole('combobox', { name: 'Model-ready' }).click();
    await page.getByRole('option', { name: 'Yes', exact: true }).click();
    // The pool narrowed to the model-ready lines is as large as the host's data and the engine make it.
    const ready = await modelReadyCount(page, host);
    await page.getByText(`Selected: ${ready.toLocaleString('en-US')} lines`, { exact: true }).waitFor(WAIT);
    const fields = {
      'GY weight': '1',
      'DTF weight': '0',
      'NO weight': '0.5',
      'LB weight': '2',
      'Maximum candidate count': '20',
      'Use each parent at most N times': '2',
    };
    for (const [name, value] of Object.entries(fields))
      await page.getByRole('spinbutton', { name }).fill(value);
    await page.getByRole('combobox', { name: 'Rank by' }).click();
    await page.getByRole('option', { name: 'Predicted mean' }).click();
    await page.getByRole('button', { name: 'Generate Candidate Pairs' }).click();
    await rankAnyway(page, WAIT);
    const ranked = page.getByRole('row').filter({ hasText: /C-\d{3}/ });
    await page.getByRole('row').filter({ hasText: 'C-020' }).waitFor(WAIT);
    const before = await ranked.allTextContents();
    assert.equal(before.length, 20);
    assert.match(before[0], /GY: .*NO: .*LB: /);
    assert.doesNotMatch(before[0], /DTF: /);

    await visit(page, '/lines');
    await page.getByRole('region', { name: 'Lines table' }).waitFor(WAIT);
    await visit(page, '/breed-designer');
    await page.getByRole('row').filter({ hasText: 'C-020' }).waitFor(WAIT);
    assert.deepEqual(await ranked.allTextContents(), before);
    for (const [name, value] of Object.entries(fields))
      assert.equal(await page.getByRole('spinbutton', { name }).inputValue(), value, name);
    assert.match(await page.getByRole('combobox', { name: 'Model-ready' }).textContent(), /Yes$/);
    assert.match(await page.getByRole('combobox', { name: 'Rank by' }).textContent(), /^Predicted mean$/);
    assert.equal(await selected.textContent(), `Selected: ${ready.toLocaleString('en-US')} lines`);
  });

  test('Line Explorer hands its filtered rows to Breed Designer as the pool, and removing them can be undone', async () => {
    await visit(page, '/lines');
    await page.getByRole('region', { name: 'Lines table' }).waitFor(WAIT);
    await page.getByRole('combobox', { name: 'Genotype' }).click();
    await page.getByRole('option', { name: 'Yes', exact: true }).click();
    await page.getByRole('searchbox', { name: 'Search LINE_ID' }).fill('GID_12');
    await page.getByText(/^12 of [\d,]+ lines$/).waitFor(WAIT);
    // The table shows ten rows a page; all twelve go.
    await page.getByRole('button', { name: 'Use these 12 lines as Breed Designer pool' }).click();
    await page.getByText('Rows from Line Explorer · 12 lines').waitFor(WAIT);
    const selected = page.getByText(/^Selected: [\d,]+ lines$/);
    const inPool = async () => Number((await selected.textContent()).match(/\d+/)[0]);
    const narrowed = await inPool();
    assert.ok(narrowed > 0 && narrowed <= 12, `${narrowed} of the 12 lines`);

    await page.getByRole('button', { name: 'Clear the rows from Line Explorer' }).click();
    await page.getByRole('status').filter({ hasText: 'Rows from Line Explorer removed.' }).waitFor(WAIT);
    await page.waitForFunction(
      (count) => !globalThis.document.body.textContent.includes(`Selected: ${count} lines`),
      narrowed,
      WAIT,
    );
    await page.getByRole('button', { name: 'Undo' }).click();
    await page.getByText('Rows from Line Explorer · 12 lines').waitFor(WAIT);
    await page.getByText(`Selected: ${narrowed} lines`, { exact: true }).waitFor(WAIT);
  });

  test("Cross Lab lists a recorded pair's offspring from the pedigree and says how many the predicted band holds", async () => {
    // The sample's pedigree records three lines from this cross.
    await visit(page, '/cross-lab?a=GID_18153&b=GID_14790');
    await waitForParents(page, { A: 'GID_18153', B: 'GID_14790' }, WAIT);
    await page.getByText('3 lines in the pedigree').waitFor(WAIT);
    await page.getByText('11 records on its recorded offspring').waitFor(WAIT);
    const offspring = await page
      .getByRole('table', { name: 'Recorded descendants of this cross' })
      .locator('tbody tr')
      .evaluateAll((rows) => rows.map((row) => [row.cells[0].textContent, row.cells[1].textContent]));
    assert.deepEqual(offspring, [
      ['GID_24153', '12,223 (1)'],
      ['GID_24154', '9,395 (1)'],
      ['GID_24155', '10,270 (1)'],
    ]);

    await page.getByRole('button', { name: 'Analyze Cross' }).click();
    await page.getByText('Analysis complete').waitFor(WAIT);
    await page.getByText('Crossed before in this programme').waitFor(WAIT);
    const caption = 'Parents, cross mean and progeny spread';
    await page.getByRole('table', { name: caption }).waitFor({ state: 'attached', ...WAIT });
    const gyBand = await page
      .getByRole('table', { name: caption })
      .locator('tbody tr')
      .first()
      .evaluate((row) => row.cells[5].textContent);
    assert.equal(gyBand, '9,102–9,887');
    // Only 9,395 lies in the band: the sentence agrees with the figures listed above it.
    const [low, high] = gyBand.split('–').map((text) => Number(text.replace(/,/g, '')));
    const inside = offspring.filter(([, cell]) => {
      const value = Number(cell.replace(/ \(.*$/, '').replace(/,/g, ''));
      return value >= low && value <= high;
    });
    assert.equal(inside.length, 1);
    const tallies = page.getByRole('list', { name: 'Recorded descendants against the predicted band' });
    assert.equal(
      await tallies.getByRole('listitem').first().textContent(),
      'GY: 1 of 3 recorded descendants fall inside the predicted band.',
    );
    // Each offspring's observed mean is drawn on every trait it was measured for (one has no LB record).
    const plot = page.getByRole('img', { name: new RegExp('^' + caption) });
    assert.equal(await plot.locator('[data-testid="strip-observed"]').count(), 11);
    await shoot(page, 'cross-lab-evidence', page.getByText('Historical Evidence'));
    await shoot(page, 'cross-lab-evidence-plot', plot);

    // In Bahasa Indonesia at 1024 px the same evidence is there, in its words.
    await page.setViewportSize(NARROW);
    await chooseLanguage(page, 'indonesian', WAIT);
    try {
      await visit(page, '/cross-lab');
      await page.getByText('3 galur dalam silsilah').waitFor(WAIT);
      await page.getByText('GY: 1 dari 3 keturunan tercatat berada di dalam pita prediksi.').waitFor(WAIT);
      await shoot(page, 'cross-lab-evidence-id-1024', page.getByText('Bukti Historis'));
    } finally {
      await chooseLanguage(page, 'english', WAIT);
      await page.setViewportSize(WIDE);
    }
  });

  test('Cross Lab analyses and saves a pair from the keyboard alone, in a dozen key presses', async () => {
    // A fresh page: the slots are empty and nothing has the focus.
    await visit(page, '/cross-lab');
    await page.reload();
    const slotA = page.getByRole('textbox', { name: 'Parent A' });
    await slotA.waitFor(WAIT);
    assert.equal(await slotA.inputValue(), '');
    let presses = 0;
    const press = async (key) => {
      presses += 1;
      await page.keyboard.press(key);
    };
    // The two ids are typed out; every other key the breeder needs is counted.
    const typeId = (id) => page.keyboard.type(id);
    const focusedLabel = () =>
      page.evaluate(() => globalThis.document.activeElement?.getAttribute('aria-label'));

    await press('/');
    assert.equal(await focusedLabel(), 'Parent A');
    await typeId('GID_18153');
    await press('Enter');
    assert.equal(await focusedLabel(), 'Parent B');
    await typeId('GID_14790');
    await press('Enter');
    await page.getByText('Analysis complete').waitFor(WAIT);
    assert.equal(await focusedLabel(), 'Parent B');
    await press('Control+S');
    const dialog = page.getByRole('dialog', { name: 'Save Cross Candidate' });
    await dialog.waitFor(WAIT);
    await press('Enter');
    await dialog.waitFor({ state: 'detached', ...WAIT });
    await page.getByText('Saved as the candidate "GID_18153 × GID_14790".').waitFor(WAIT);
    // The focus is back where the save began.
    assert.equal(await focusedLabel(), 'Parent B');
    assert.ok(presses <= 12, `${presses} key presses`);
    const [saved] = (await candidates()).filter((row) => row.name === 'GID_18153 × GID_14790');
    assert.deepEqual([saved.parent_a, saved.parent_b], ['GID_18153', 'GID_14790']);
    assert.equal(JSON.parse(saved.analysis_json).isHistoricalPair, true);
  });

  test('Generate in Breed Designer hands the focus to the results it produced', async () => {
    await visit(page, '/breed-designer');
    const generate = page.getByRole('button', { name: 'Generate Candidate Pairs' });
    await generate.waitFor(WAIT);
    await generate.focus();
    await page.keyboard.press('Enter');
    await rankAnyway(page, WAIT);
    // While it runs the button is disabled and the focus is on the page; it lands on the heading once done.
    await page.waitForFunction(
      () => globalThis.document.activeElement?.getAttribute('role') === 'heading',
      undefined,
      WAIT,
    );
    assert.match(
      await page.evaluate(() => globalThis.document.activeElement?.textContent),
      /Candidate Results$/,
    );
  });

  test('both views read well in the dark theme', { skip: !SHOTS }, async () => {
    await setTheme(page, 'dark');
    await visit(page, '/breed-designer');
    await page.waitForFunction(
      () => /Selected: [1-9]/.test(globalThis.document.body.textContent ?? ''),
      null,
      WAIT,
    );
    const second = await rankOnEveryTrait(page);
    await page
      .getByRole('region', { name: 'Trade-off of the ranked pairs' })
      .getByRole('img')
      .first()
      .waitFor(WAIT);
    await shoot(page, 'breed-designer-dark', page.getByText('Candidate Results'));
    await pickRowAction(page, second, 'Open in Cross Lab', WAIT);
    await page.getByRole('button', { name: 'Analyze Cross' }).click();
    await page.getByText('Analysis complete').waitFor(WAIT);
    await shoot(page, 'cross-lab-dark');
    await setTheme(page, 'light');
  });
});

describe('saves across a restart of the host', () => {
  const configDir = mkdtempSync(path.join(tmpdir(), 'tandura-config-'));
  let host;
  let browser;
  let page;

  async function start() {
    host = await startServe({ configDir });
    browser = await openApp(host.url, { viewport: WIDE });
    page = browser.page;
  }
  async function stop() {
    await browser?.close();
    await host?.stop();
  }
  async function rank() {
    await visit(page, '/breed-designer');
    await page.waitForFunction(
      () => /Selected: [1-9]/.test(globalThis.document.body.textContent ?? ''),
      null,
      WAIT,
    );
    await page.getByRole('button', { name: 'Generate Candidate Pairs' }).click();
    await rankAnyway(page, WAIT);
    const first = page.getByRole('row').filter({ hasText: 'C-001' });
    await first.waitFor(WAIT);
    return first;
  }
  const stored = async () =>
    host.invoke('plugin:sql|select', {
      db: await host.invoke('plugin:sql|load', { db: 'sqlite:tandura.db' }),
      query: 'SELECT id, name, parent_a, parent_b, created_at, updated_at FROM candidates',
      values: [],
    });

  before(start);
  after(async () => {
    await stop();
    rmSync(configDir, { recursive: true, force: true });
  });

  test('a pair saved before a restart is known after it, and saving it again says what happened', async () => {
    const first = await rank();
    await pickRowAction(page, first, 'Save', WAIT);
    const href = await first.getByRole('link', { name: 'Saved' }).getAttribute('href');
    const [saved] = await stored();
    assert.equal(href, `/candidates?select=${encodeURIComponent(saved.id)}`);

    await stop();
    await start();
    // The same ranking again: the row knows its pair from the workspace, links to that candidate and offers
    // to update it, never to save it as if it were new.
    const again = await rank();
    const known = again.getByRole('link', { name: 'Already saved' });
    await known.waitFor(WAIT);
    assert.equal(await known.getAttribute('href'), href);
    assert.equal(await again.getByRole('link', { name: 'Saved', exact: true }).count(), 0);
    await again.getByRole('button', { name: /^Actions for / }).click();
    assert.deepEqual(await page.getByRole('menuitem').allTextContents(), [
      'Add',
      'Update the existing candidate',
      'Open in Cross Lab',
    ]);
    await page.getByRole('menuitem', { name: 'Update the existing candidate' }).click();
    await again.getByRole('link', { name: 'Updated' }).waitFor(WAIT);
    const [updated, ...others] = await stored();
    assert.deepEqual(others, []);
    assert.equal(updated.id, saved.id);
    assert.ok(updated.updated_at > saved.updated_at, `${updated.updated_at} after ${saved.updated_at}`);

    // Cross Lab knows the pair as well; saving it under the name it holds is refused, and says so.
    await pickRowAction(page, again, 'Open in Cross Lab', WAIT);
    await page.getByRole('button', { name: 'Analyze Cross' }).click();
    await page.getByText('Analysis complete').waitFor(WAIT);
    await page.getByRole('button', { name: 'Save Candidate' }).click();
    const dialog = page.getByRole('dialog', { name: 'Save Cross Candidate' });
    await dialog.getByText(`This pair is already saved as "${saved.name}".`).waitFor(WAIT);
    await dialog.getByRole('button', { name: 'Save Candidate' }).click();
    await dialog.getByText(`A candidate named "${saved.name}" already exists.`).waitFor(WAIT);
    assert.equal(await page.getByText(/^Saved as the candidate/).count(), 0);
    assert.equal((await stored()).length, 1);
  });
});

describe('Breed Designer settings and workspace columns across a restart of the host', () => {
  const configDir = mkdtempSync(path.join(tmpdir(), 'tandura-config-'));
  let host;
  let browser;

  // The browser stays open and the host comes back on the same port: the page keeps its origin, and with it
  // the local storage the settings live in, as the window's web view keeps it in its profile.
  async function startHost(port) {
    host = await startServe({ configDir, args: port ? ['--port', port] : [] });
  }
  async function openDesigner(page) {
    await page.goto(host.url);
    await page.getByRole('navigation', { name: 'Primary' }).waitFor(WAIT);
    await visit(page, '/breed-designer');
    await page.getByText(/^Ranking covers the genotyped lines of /).waitFor(WAIT);
  }
  const field = (page, name) => page.getByRole('spinbutton', { name });

  before(async () => {
    await startHost();
    browser = await openBrowser({ viewport: WIDE });
  });
  after(async () => {
    await browser?.close();
    await host?.stop();
    rmSync(configDir, { recursive: true, force: true });
  });

  test('weights, criterion and cap set before a restart are kept after it, and Reset restores the defaults', async () => {
    const { page } = browser;
    await openDesigner(page);
    await field(page, 'NO weight').fill('2');
    await field(page, 'NO weight').blur();
    await field(page, 'Use each parent at most N times').fill('3');
    await field(page, 'Use each parent at most N times').blur();
    await page.getByRole('combobox', { name: 'Rank by' }).click();
    await page.getByRole('option', { name: 'Usefulness (best 10% of progeny)' }).click();
    await page.getByRole('combobox', { name: 'Rank by' }).filter({ hasText: 'Usefulness' }).waitFor(WAIT);

    const port = new URL(host.url).port;
    await host.stop();
    await startHost(port);
    await openDesigner(page);
    await assertValue(field(page, 'NO weight'), '2');
    await assertValue(field(page, 'Use each parent at most N times'), '3');
    await page.getByRole('combobox', { name: 'Rank by' }).filter({ hasText: 'Usefulness' }).waitFor(WAIT);

    await page.getByRole('button', { name: 'Reset to defaults' }).click();
    await assertValue(field(page, 'NO weight'), '0');
    await assertValue(field(page, 'GY weight'), '1');
    await assertValue(field(page, 'Use each parent at most N times'), '');
    await page.getByRole('combobox', { name: 'Rank by' }).filter({ hasText: 'Predicted mean' }).waitFor(WAIT);
  });

  test("the workspace list's chosen figure columns are kept after a restart", async () => {
    const { page } = browser;
    const openColumns = async () => {
      await page.goto(host.url);
      await page.getByRole('navigation', { name: 'Primary' }).waitFor(WAIT);
      await visit(page, '/candidates');
      await page.getByRole('button', { name: 'Columns' }).click();
    };
    const ticked = (name) => page.getByRole('menuitemcheckbox', { name }).getAttribute('aria-checked');
    await openColumns();
    await page.getByRole('menuitemcheckbox', { name: 'DTF' }).click();
    await page.getByRole('menuitemcheckbox', { name: 'Score' }).click();
    await page.getByRole('menuitemcheckbox', { name: 'Score', checked: false }).waitFor(WAIT);

    const port = new URL(host.url).port;
    await host.stop();
    await startHost(port);
    await openColumns();
    await page.getByRole('menuitemcheckbox', { name: 'DTF', checked: true }).waitFor(WAIT);
    assert.deepEqual(
      [await ticked('Score'), await ticked('GY'), await ticked('DTF')],
      ['false', 'true', 'true'],
    );
  });
});

/** Waits until the field shows `expected`, then checks it (the stored values arrive once the programme is known). */
async function assertValue(locator, expected) {
  await locator
    .page()
    .waitForFunction(
      ([element, value]) => element.value === value,
      [await locator.elementHandle(), expected],
      WAIT,
    );
  assert.equal(await locator.inputValue(), expected);
}
