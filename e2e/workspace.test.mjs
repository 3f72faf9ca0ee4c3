// Candidate Workspace in Chromium against serve mode: candidates made in the UI, reviewed, compared, exported,
// deleted, and still there after the host restarts on the same configuration directory.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { parse } from 'csv-parse/sync';
import { openApp } from './support/browser.mjs';
import { openSaveForTrainedCross, pickRowAction, rankAnyway, visit } from './support/page-steps.mjs';
import { startServe } from './support/serve.mjs';

const WAIT = { timeout: 90_000 };
// Set TANDURA_SCREENSHOTS=1 to refresh the pictures of the workspace and the comparison in docs/screenshots/.
const SHOTS = process.env.TANDURA_SCREENSHOTS === '1';
const shotDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../docs/screenshots');

async function shoot(page, name) {
  if (!SHOTS) return;
  // No half-faded menu or select in the picture.
  await page.waitForFunction(
    () => !globalThis.document.querySelector('[role=listbox], [role=menu]'),
    null,
    WAIT,
  );
  await page.waitForTimeout(400);
  mkdirSync(shotDir, { recursive: true });
  await page.screenshot({ path: path.join(shotDir, `${name}.jpg`), type: 'jpeg', quality: 70 });
}

async function setTheme(page, theme) {
  await page.evaluate((value) => globalThis.localStorage.setItem('tandura-theme', value), theme);
  await page.reload();
  await page.getByRole('navigation', { name: 'Primary' }).waitFor(WAIT);
}

// By CSS, not by role: while a select closes, the rest of the page is briefly hidden from the role tree.
const LIST_ROWS = 'section[aria-label="Candidate workspace"] tbody tr';

/** The candidate names in the list, top to bottom. */
async function shownNames(page) {
  return page.locator(LIST_ROWS).evaluateAll((rows) => rows.map((row) => row.children[1].textContent.trim()));
}

/** Waits until the list shows exactly these names, in this order, as the page renders them. */
async function expectNames(page, expected) {
  await page
    .waitForFunction(
      ([selector, names]) =>
        JSON.stringify(
          [...globalThis.document.querySelectorAll(selector)].map((row) =>
            row.children[1].textContent.trim(),
          ),
        ) === JSON.stringify(names),
      [LIST_ROWS, expected],
      WAIT,
    )
    // On a timeout the assertion below names what the list showed instead.
    .catch(() => undefined);
  assert.deepEqual(await shownNames(page), expected);
}

async function choose(page, combobox, option) {
  await page.getByRole('combobox', { name: combobox }).click();
  await page.getByRole('option', { name: option, exact: true }).click();
}

async function rowMenu(page, name) {
  await page.getByRole('button', { name: `Actions for ${name}`, exact: true }).click();
  return page.getByRole('menu');
}

/** Starts a download with `start` and returns its suggested file name and parsed JSON content. */
async function download(page, start) {
  const [file] = await Promise.all([page.waitForEvent('download', WAIT), start()]);
  const saved = await file.path();
  return { name: file.suggestedFilename(), document: JSON.parse(readFileSync(saved, 'utf8')) };
}

async function createCandidate(page, { name, parentA, parentB, status, tags = [] }) {
  await page.getByRole('button', { name: 'Create', exact: true }).click();
  const dialog = page.getByRole('dialog', { name: 'Create Candidate' });
  await dialog.getByPlaceholder('GID_1233').fill(parentA);
  await dialog.getByPlaceholder('GID_3494').fill(parentB);
  await dialog.getByRole('textbox', { name: 'Candidate name' }).fill(name);
  await dialog.getByRole('textbox', { name: 'Notes' }).fill(`Why ${name}: worth a field check.`);
  if (status) await choose(page, 'Status', status);
  for (const tag of tags) {
    await dialog.getByPlaceholder('tag').fill(tag);
    await dialog.getByPlaceholder('tag').press('Enter');
  }
  await dialog.getByRole('button', { name: 'Save Candidate' }).click();
  await dialog.waitFor({ state: 'detached', ...WAIT });
  await page.getByRole('row', { name: new RegExp(name) }).waitFor(WAIT);
}

/** The detail column of the selected candidate. */
function detail(page) {
  return page.getByRole('complementary', { name: 'Selected candidate details' });
}

describe('Candidate Workspace in serve mode', () => {
  const configDir = mkdtempSync(path.join(tmpdir(), 'tandura-workspace-e2e-'));
  // The dialogs' answers (one line per dialog) and the folder the chosen files go to.
  const answers = path.join(configDir, 'dialog-answers.txt');
  const exportDir = mkdtempSync(path.join(tmpdir(), 'tandura-workspace-export-'));
  writeFileSync(answers, '');
  let host;
  let browser;
  let page;
  let crossLabName;

  before(async () => {
    host = await startServe({ configDir });
    browser = await openApp(host.url, { viewport: { width: 1280, height: 800 } });
    page = browser.page;
  });

  after(async () => {
    await browser?.close();
    await host?.stop();
    rmSync(configDir, { recursive: true, force: true });
    rmSync(exportDir, { recursive: true, force: true });
  });

  test('candidates made in the Create dialog and saved from Cross Lab are listed in the workspace', async () => {
    await visit(page, '/candidates');
    await page
      .getByText('No candidates yet. Create a candidate or save a pair from Cross Lab or Breed Designer.')
      .waitFor(WAIT);
    await page.getByText('Stored locally in a SQLite workspace on this device.').waitFor(WAIT);

    await createCandidate(page, {
      name: 'Blast check',
      parentA: 'GID_1233',
      parentB: 'GID_3494',
      tags: ['demo', 'pilot'],
    });
    await createCandidate(page, {
      name: 'Yield push',
      parentA: 'GID_0412',
      parentB: 'GID_2208',
      status: 'For Review',
    });
    await createCandidate(page, {
      name: 'Cold trial',
      parentA: 'GID_0007',
      parentB: 'GID_3001',
      status: 'Reviewed',
    });

    // Two parents the engine was trained on, analysed and saved in Cross Lab.
    const save = await openSaveForTrainedCross(page, WAIT);
    crossLabName = await save.getByRole('textbox', { name: 'Candidate name' }).inputValue();
    await save.getByRole('button', { name: 'Save Candidate' }).click();
    await save.waitFor({ state: 'detached', ...WAIT });
    // A research note on the same pair, which the candidate's detail shows (after a restart, in the last test).
    await page.getByRole('button', { name: 'Add Research Note' }).click();
    const noteDialog = page.getByRole('dialog', { name: 'Add Research Note' });
    await noteDialog.getByRole('textbox', { name: 'Note' }).fill('Lodging seen in the wet season.');
    await noteDialog.getByRole('button', { name: 'Save Note' }).click();
    await noteDialog.waitFor({ state: 'detached', ...WAIT });
    await page.getByRole('list', { name: 'Research notes on this pair' }).waitFor(WAIT);

    await visit(page, '/candidates');
    await page.getByRole('row', { name: new RegExp(crossLabName) }).waitFor(WAIT);
    await expectNames(page, [crossLabName, 'Cold trial', 'Yield push', 'Blast check']);
    // The tags cell puts the demo tag behind the others.
    assert.match(await page.getByRole('row', { name: /Blast check/ }).textContent(), /pilot\+1/);
  });

  test('a changed status moves the candidate to the top under "Updated: newest"', async () => {
    await choose(page, 'Sort candidates', 'Updated: newest');
    await expectNames(page, [crossLabName, 'Cold trial', 'Yield push', 'Blast check']);
    const menu = await rowMenu(page, 'Blast check');
    await menu.getByRole('menuitemradio', { name: 'For Review' }).click();
    await page.waitForFunction(
      () =>
        globalThis.document.querySelector('tbody tr td:nth-child(2)')?.textContent?.trim() === 'Blast check',
      null,
      WAIT,
    );
    assert.match(await page.getByRole('row', { name: /Blast check/ }).textContent(), /For Review/);
    // The detail's review history records the change under the creation.
    await page.getByRole('row', { name: /Blast check/ }).click();
    const changes = page
      .getByRole('complementary', { name: 'Selected candidate details' })
      .getByRole('list', { name: 'Changes' });
    await changes.getByText('Status changed from Draft to For Review').waitFor(WAIT);
    assert.deepEqual(
      await changes
        .getByRole('listitem')
        .evaluateAll((items) => items.map((item) => item.firstChild.textContent)),
      ['Status changed from Draft to For Review', 'Candidate created as Draft'],
    );
  });

  test('two candidates compare side by side from their saved estimates only', async () => {
    await page.getByRole('checkbox', { name: `Compare ${crossLabName}` }).check();
    await page.getByRole('checkbox', { name: 'Compare Yield push' }).check();
    await page.getByRole('button', { name: 'Compare candidates (2/3)' }).click();
    const dialog = page.getByRole('dialog', { name: 'Compare saved candidates' });
    const header = await dialog.getByRole('columnheader').allTextContents();
    assert.deepEqual(header, ['Attribute', crossLabName, 'Yield push']);
    const cells = async (label) =>
      dialog
        .getByRole('row', { name: new RegExp(`^${label}`) })
        .getByRole('cell')
        .allTextContents();
    const [gyLab, gyManual] = await cells('GY estimate');
    // Yield in whole kg/ha, grouped as English writes it, with the progeny SD and usefulness saved beside it.
    assert.match(gyLab, /^\d{1,3}(,\d{3})* kg\/ha · Progeny SD: [\d,]+ · Usefulness: \d{1,3}(,\d{3})*$/);
    assert.equal(gyManual, 'Not saved');
    assert.deepEqual(await cells('Model bundle'), ['final-v1', 'Not saved']);
    assert.deepEqual(await cells('Trait objectives'), ['Not saved', 'Not saved']);
    await shoot(page, 'candidate-compare-light');
    await dialog.getByRole('button', { name: 'Back to Workspace' }).click();
    await dialog.waitFor({ state: 'detached', ...WAIT });
  });

  test('one candidate and the visible list export as JSON files named as the workspace names them', async () => {
    await page.getByRole('row', { name: new RegExp(crossLabName) }).click();
    await page
      .getByRole('complementary', { name: 'Selected candidate details' })
      .getByRole('button', { name: 'Export Candidate' })
      .click();
    // Serve mode has no file dialog: the export is offered as a download.
    const one = await download(page, () => page.getByRole('menuitem', { name: 'Export as JSON' }).click());
    const [candidate] = one.document.candidates;
    assert.equal(one.name, `candidate-${candidate.id.replace(/[^A-Za-z0-9_-]/g, '')}.json`);
    assert.match(candidate.id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    assert.deepEqual(Object.keys(one.document), ['exportedAt', 'researchOnly', 'candidates']);
    assert.equal(one.document.researchOnly, true);
    assert.deepEqual(Object.keys(candidate), [
      'id',
      'name',
      'parentA',
      'parentB',
      'notes',
      'source',
      'reviewStatus',
      'tags',
      'createdAt',
      'updatedAt',
      'analysis',
      'history',
      'researchNotes',
    ]);
    assert.equal(candidate.name, crossLabName);
    assert.equal(candidate.source, 'cross-lab');
    assert.equal(candidate.analysis.bundleVersion, 'final-v1');

    await choose(page, 'Filter by review status', 'For Review');
    const shown = ['Blast check', 'Yield push'];
    await expectNames(page, shown);
    await page.getByRole('button', { name: 'More workspace options' }).click();
    const visible = await download(page, () =>
      page.getByRole('menuitem', { name: 'Export visible candidates as JSON' }).click(),
    );
    assert.equal(visible.name, 'tandura-candidates.json');
    assert.deepEqual(
      visible.document.candidates.map((c) => c.name),
      shown,
    );
    assert.equal('analysis' in visible.document.candidates[0], false);
    await page.keyboard.press('Escape');
    await choose(page, 'Filter by review status', 'All');
  });

  test('a deleted candidate leaves the list; the rest survive a restart of the host', async () => {
    await shoot(page, 'candidate-workspace-light');
    await page.getByRole('row', { name: /Cold trial/ }).click();
    await page
      .getByRole('complementary', { name: 'Selected candidate details' })
      .getByRole('button', { name: 'Delete Candidate' })
      .click();
    const confirm = page.getByRole('alertdialog', { name: 'Delete candidate?' });
    await confirm.getByRole('button', { name: 'Delete', exact: true }).click();
    const remaining = ['Blast check', crossLabName, 'Yield push'];
    await expectNames(page, remaining);

    // Tags edited in the detail are saved at once.
    await page.getByRole('row', { name: /Blast check/ }).click();
    const tags = detail(page).getByRole('region', { name: 'Candidate tags' });
    await tags.getByRole('button', { name: 'Remove tag demo' }).click();
    await tags.getByRole('button', { name: 'Remove tag demo' }).waitFor({ state: 'detached', ...WAIT });
    await tags.getByRole('textbox', { name: 'Add tag' }).fill('wet season');
    await tags.getByRole('textbox', { name: 'Add tag' }).press('Enter');
    await tags.getByRole('button', { name: 'Remove tag wet season' }).waitFor(WAIT);

    if (SHOTS) {
      await setTheme(page, 'dark');
      await visit(page, '/candidates');
      await page.getByRole('row', { name: /Blast check/ }).waitFor(WAIT);
      await page.getByRole('checkbox', { name: `Compare ${crossLabName}` }).check();
      await page.getByRole('checkbox', { name: 'Compare Yield push' }).check();
      await shoot(page, 'candidate-workspace-dark');
      await page.getByRole('button', { name: 'Compare candidates (2/3)' }).click();
      await page.getByRole('dialog', { name: 'Compare saved candidates' }).waitFor(WAIT);
      await shoot(page, 'candidate-compare-dark');
      await page.keyboard.press('Escape');
      await setTheme(page, 'light');
    }

    await browser.close();
    await host.stop();
    // Started again with the file dialogs answered by the test seam, for the export to a chosen file below.
    host = await startServe({ configDir, env: { TANDURA_TEST_DIALOG_ANSWERS: answers } });
    browser = await openApp(host.url, { viewport: { width: 1280, height: 800 } });
    page = browser.page;
    await visit(page, '/candidates');
    await page.getByRole('row', { name: /Blast check/ }).waitFor(WAIT);
    // A fresh view sorts by creation, newest first.
    await expectNames(page, [crossLabName, 'Yield push', 'Blast check']);
    assert.equal(await page.getByRole('row', { name: /Cold trial/ }).count(), 0);

    await page.getByRole('row', { name: /Blast check/ }).click();
    const keptTags = detail(page).getByRole('region', { name: 'Candidate tags' });
    await keptTags.getByRole('button', { name: 'Remove tag wet season' }).waitFor(WAIT);
    assert.deepEqual(await keptTags.getByRole('listitem').allTextContents(), ['pilot', 'wet season']);
    await detail(page)
      .getByRole('list', { name: 'Changes' })
      .getByText('Tags changed to pilot, wet season')
      .waitFor(WAIT);

    // The note saved in Cross Lab is listed in the candidate's detail.
    await page.getByRole('row', { name: new RegExp(crossLabName) }).click();
    await detail(page)
      .getByRole('list', { name: 'Research notes on this pair' })
      .getByText('Lodging seen in the wet season.')
      .waitFor(WAIT);
  });

  test('the visible list exports to the chosen CSV file, one row per candidate as a CSV parser reads it', async () => {
    writeFileSync(answers, `${exportDir}/\n`);
    await page.getByRole('button', { name: 'More workspace options' }).click();
    await page.getByRole('menuitem', { name: 'Export visible candidates as CSV' }).click();
    const written = path.join(exportDir, 'tandura-candidates.csv');
    await page.getByText(`Exported to ${written}`).waitFor(WAIT);
    const records = parse(readFileSync(written, 'utf8'), { columns: true });
    assert.deepEqual(
      records.map((record) => record.name),
      [crossLabName, 'Yield push', 'Blast check'],
    );
    const byName = Object.fromEntries(records.map((record) => [record.name, record]));
    assert.deepEqual(
      ['parent A', 'parent B', 'source', 'review status', 'tags', 'notes'].map(
        (column) => byName['Blast check'][column],
      ),
      [
        'GID_1233',
        'GID_3494',
        'manual',
        'review',
        'pilot; wet season',
        'Why Blast check: worth a field check.',
      ],
    );
    const crossLab = byName[crossLabName];
    assert.equal(crossLab.source, 'cross-lab');
    assert.equal(crossLab['model bundle'], 'final-v1');
    assert.equal(crossLab['GY units'], 'kg/ha');
    // Numbers with a dot and never grouped, as the workspace stored them.
    const [stored] = await host.invoke('plugin:sql|select', {
      db: await host.invoke('plugin:sql|load', { db: 'sqlite:tandura.db' }),
      query: 'SELECT analysis_json FROM candidates WHERE name = $1',
      values: [crossLabName],
    });
    const { predictions } = JSON.parse(stored.analysis_json);
    for (const code of ['GY', 'DTF', 'NO', 'LB'])
      assert.equal(Number(crossLab[`${code} estimate`]), predictions[code].value, code);
    assert.equal(byName['Yield push']['GY estimate'], '');
  });
  test('a pair saved from Breed Designer weighted on yield alone keeps flowering time, shown in the list and the comparison', async () => {
    await visit(page, '/breed-designer');
    await page.waitForFunction(
      () => /Selected: [1-9]/.test(globalThis.document.body.textContent ?? ''),
      null,
      WAIT,
    );
    // The weights start on GY alone.
    assert.equal(await page.getByRole('spinbutton', { name: 'DTF weight' }).inputValue(), '0');
    await page.getByRole('button', { name: 'Generate Candidate Pairs' }).click();
    await rankAnyway(page, WAIT);
    const first = page.getByRole('row').filter({ hasText: 'C-001' });
    await first.waitFor(WAIT);
    const [parentA, parentB] = await first
      .getByRole('cell')
      .evaluateAll((cells) => cells.slice(1, 3).map((cell) => cell.textContent.trim()));
    await pickRowAction(page, first, 'Save', WAIT);
    await first.getByRole('link', { name: 'Saved' }).waitFor(WAIT);
    const designed = `${parentA} × ${parentB}`;
    const [stored] = await host.invoke('plugin:sql|select', {
      db: await host.invoke('plugin:sql|load', { db: 'sqlite:tandura.db' }),
      query: 'SELECT analysis_json FROM candidates WHERE name = $1',
      values: [designed],
    });
    const analysis = JSON.parse(stored.analysis_json);
    assert.deepEqual(analysis.weights, { GY: 1 });
    assert.deepEqual(Object.keys(analysis.predictions), ['GY', 'DTF', 'NO', 'LB']);
    for (const code of ['DTF', 'NO', 'LB'])
      assert.ok(
        analysis.predictions[code].progeny_sd > 0 && Number.isFinite(analysis.predictions[code].usefulness),
        code,
      );

    // The list shows its score and yield; sorted by the score header, it leads, the unscored after it.
    await visit(page, '/candidates');
    // In the workspace's list: Breed Designer's rows may still be on the page for a moment.
    const row = page
      .locator('section[aria-label="Candidate workspace"]')
      .getByRole('row', { name: new RegExp(designed) });
    await row.waitFor(WAIT);
    const scoreHeader = page.getByRole('columnheader', { name: 'Sort by Score' });
    await scoreHeader.getByRole('button').click();
    assert.equal(await scoreHeader.getAttribute('aria-sort'), 'descending');
    await expectNames(page, [designed, crossLabName, 'Yield push', 'Blast check']);
    const cells = await row.getByRole('cell').allTextContents();
    assert.match(cells[4], /^\d\.\d{4}$/, cells.join(' | '));
    assert.match(cells[5], /^\d{1,3}(,\d{3})*$/, cells.join(' | '));

    await page.getByRole('checkbox', { name: `Compare ${designed}` }).check();
    await page.getByRole('checkbox', { name: `Compare ${crossLabName}` }).check();
    await page.getByRole('button', { name: 'Compare candidates (2/3)' }).click();
    const dialog = page.getByRole('dialog', { name: 'Compare saved candidates' });
    const [dtf] = await dialog
      .getByRole('row', { name: /^DTF estimate/ })
      .getByRole('cell')
      .allTextContents();
    assert.match(dtf, /^[\d.,]+ days · Progeny SD: [\d.,]+ · Usefulness: [\d.,]+$/);

    // Exported through the save dialog, the comparison reads back with the saved figures, one column each.
    writeFileSync(answers, `${exportDir}/\n`);
    await dialog.getByRole('button', { name: 'Export comparison as CSV' }).click();
    const written = path.join(exportDir, 'tandura-comparison.csv');
    await dialog.getByText(`Exported to ${written}`).waitFor(WAIT);
    const [header, ...fields] = parse(readFileSync(written, 'utf8'));
    assert.deepEqual(header, ['attribute', designed, crossLabName]);
    const byField = Object.fromEntries(fields.map(([field, ...values]) => [field, values]));
    assert.equal(byField['parent A'][0], parentA);
    for (const code of ['GY', 'DTF', 'NO', 'LB']) {
      assert.equal(Number(byField[`${code} estimate`][0]), analysis.predictions[code].value, code);
      assert.equal(Number(byField[`${code} progeny_sd`][0]), analysis.predictions[code].progeny_sd, code);
    }
    assert.equal(Number(byField.score[0]), analysis.applicationScore);
    assert.deepEqual(byField.weights, ['GY 1', '']);
    await dialog.getByRole('button', { name: 'Back to Workspace' }).click();
    await dialog.waitFor({ state: 'detached', ...WAIT });
  });

  test('the delete dialog names the candidate and its pair', async () => {
    await page.getByRole('row', { name: /Yield push/ }).click();
    await detail(page).getByRole('button', { name: 'Delete Candidate' }).click();
    const confirm = page.getByRole('alertdialog', { name: 'Delete candidate?' });
    await confirm
      .getByText('This will permanently remove "Yield push" (GID_0412 × GID_2208) from your workspace.', {
        exact: false,
      })
      .waitFor(WAIT);
    await confirm.getByRole('button', { name: 'Cancel' }).click();
    await confirm.waitFor({ state: 'detached', ...WAIT });
    await page.getByRole('row', { name: /Yield push/ }).waitFor(WAIT);
  });

  test('the detail sits beside the list from 1280 px, and below it in a narrower window', async () => {
    const boxes = async () => ({
      list: await page.locator('section[aria-label="Candidate workspace"]').boundingBox(),
      aside: await detail(page).boundingBox(),
    });
    const wide = await boxes();
    assert.ok(wide.aside.x >= wide.list.x + wide.list.width, JSON.stringify(wide));
    assert.equal(wide.aside.y, wide.list.y);
    await page.setViewportSize({ width: 1024, height: 800 });
    try {
      await page.waitForFunction(
        () =>
          globalThis.document
            .querySelector('aside[aria-label="Selected candidate details"]')
            .getBoundingClientRect().x < 400,
        null,
        WAIT,
      );
      const narrow = await boxes();
      assert.equal(narrow.aside.x, narrow.list.x);
      assert.ok(narrow.aside.y >= narrow.list.y + narrow.list.height, JSON.stringify(narrow));
    } finally {
      await page.setViewportSize({ width: 1280, height: 800 });
    }
  });
});
