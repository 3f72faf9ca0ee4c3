// End to end in serve mode: a crossing plan of a female and a male pool under a kinship cap and a coancestry
// target, saved in one action and exported in its three forms through the save dialog, each file read back.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { parse } from 'csv-parse/sync';
import { openApp } from './support/browser.mjs';
import { rankAnyway, visit } from './support/page-steps.mjs';
import { startServe } from './support/serve.mjs';

const WAIT = { timeout: 120_000 };
const CROSSES = 10;
const PLAN = 'Wet season block';

describe('a crossing plan leaves the app', () => {
  const scratch = mkdtempSync(path.join(tmpdir(), 'tandura-crossing-plan-'));
  const answers = path.join(scratch, 'answers');
  const chosen = path.join(scratch, 'chosen');
  let host;
  let browser;
  let page;
  let db;

  before(async () => {
    mkdirSync(chosen);
    writeFileSync(answers, '');
    host = await startServe({ env: { TANDURA_TEST_DIALOG_ANSWERS: answers } });
    db = await host.invoke('plugin:sql|load', { db: 'sqlite:tandura.db' });
    browser = await openApp(host.url, { viewport: { width: 1280, height: 900 } });
    page = browser.page;
  });

  after(async () => {
    await browser?.close();
    await host?.stop();
    rmSync(scratch, { recursive: true, force: true });
  });

  test('two pools, a cap and a target make a plan that is saved at once and read back from three files', async () => {
    await visit(page, '/breed-designer');
    await page.waitForFunction(
      () => /Selected: [1-9]/.test(globalThis.document.body.textContent ?? ''),
      null,
      WAIT,
    );
    // The kept settings are read once the programme is known; change nothing before that.
    await page.getByText(/^Ranking covers the genotyped lines of /).waitFor(WAIT);
    await page.getByRole('button', { name: 'Crossing plan' }).click();
    // Females: the lines whose id holds "GID_1"; males: those holding "GID_2" (no id holds both).
    await page.getByRole('textbox', { name: 'Search parent lines' }).fill('GID_1');
    await page.getByRole('checkbox', { name: 'Cross a female pool with a male pool' }).check();
    await page.getByRole('textbox', { name: 'Search male lines' }).fill('GID_2');
    await page.getByRole('textbox', { name: 'Plan name' }).fill(PLAN);
    await page.getByRole('spinbutton', { name: 'Number of crosses' }).fill(String(CROSSES));
    await page.getByRole('spinbutton', { name: 'Kinship of two parents, at most' }).fill('0.5');
    await page.getByRole('combobox', { name: 'Diversity target' }).click();
    await page.getByRole('option', { name: 'Group coancestry at most' }).click();
    await page.getByRole('spinbutton', { name: 'Group coancestry, at most' }).fill('0.2');
    await page.getByRole('button', { name: 'Make crossing plan' }).click();
    await rankAnyway(page, WAIT);

    const crosses = page.getByRole('table', { name: 'Crosses of the plan' });
    await crosses.waitFor(WAIT);
    // The focus goes from the disabled button to the plan made.
    await page.waitForFunction(
      () => globalThis.document.activeElement?.textContent?.includes('Crossing plan results'),
      null,
      WAIT,
    );
    const rows = await crosses
      .locator('tbody tr')
      .evaluateAll((trs) => trs.map((tr) => [...tr.cells].map((cell) => cell.textContent.trim())));
    assert.equal(rows.length, CROSSES);
    const pairs = rows.map((cells) => [cells[1], cells[2]]);
    for (const [female, male] of pairs) {
      assert.ok(female.includes('GID_1') && male.includes('GID_2'), `${female} × ${male}`);
      assert.ok(Number(rows.find((cells) => cells[1] === female)[4]) <= 0.5);
    }
    const totals = (await page.getByLabel('Plan totals').textContent()) ?? '';
    const coancestry = Number(/Group coancestry([\d.]+)/.exec(totals)?.[1]);
    assert.ok(coancestry <= 0.2, totals);
    await page
      .getByRole('region', { name: 'Frontier of crossing plans' })
      .getByRole('img', { name: /^Gain against group coancestry\./ })
      .waitFor(WAIT);

    // One click saves the whole plan, each cross tagged with the plan's name.
    await page.getByRole('button', { name: 'Save plan' }).click();
    await page.getByText(`${CROSSES} crosses saved and 0 saved before tagged "${PLAN}".`).waitFor(WAIT);
    const saved = await host.invoke('plugin:sql|select', {
      db,
      query: 'SELECT parent_a, parent_b, tags FROM candidates ORDER BY parent_a, parent_b',
      values: [],
    });
    assert.deepEqual(
      saved.map((row) => [row.parent_a, row.parent_b, JSON.parse(row.tags)]),
      [...pairs].sort().map(([female, male]) => [female, male, [PLAN]]),
    );

    // The three files, each to the folder the dialog answers with.
    const formats = [
      ['Results with their settings (CSV)', /\.csv$/],
      ['Wishlist for the crossing app (CSV)', /-wishlist\.csv$/],
      ['BrAPI planned crosses (JSON)', /-plannedcrosses\.json$/],
    ];
    for (const [item] of formats) {
      writeFileSync(answers, `${chosen}/\n`);
      await page.getByRole('button', { name: 'Export plan' }).click();
      await page.getByRole('menuitem', { name: item }).click();
      await page.getByText(new RegExp(`^Exported to ${chosen}/`)).waitFor(WAIT);
    }
    const files = readdirSync(chosen).sort();
    assert.equal(files.length, 3, files.join(', '));
    const named = (pattern) =>
      path.join(
        chosen,
        files.find((file) => pattern.test(file)),
      );
    const wishlistFile = named(/-wishlist\.csv$/);
    const resultsFile = named(/\d\.csv$/);
    const brapiFile = named(/-plannedcrosses\.json$/);

    const [block, table] = readFileSync(resultsFile, 'utf8').split('\r\n\r\n');
    const settings = Object.fromEntries(
      parse(block, { columns: true }).map((row) => [row.setting, row.value]),
    );
    assert.equal(settings.name, PLAN);
    assert.equal(settings.crosses, String(CROSSES));
    assert.equal(settings['max pair kinship'], '0.5');
    assert.equal(settings['group coancestry at most'], '0.2');
    assert.ok(Number(settings['female pool size']) > 0 && Number(settings['male pool size']) > 0);
    const results = parse(table, { columns: true });
    assert.deepEqual(
      results.map((row) => [row['female (parent A)'], row['male (parent B)']]),
      pairs,
    );
    assert.match(results[0]['GY estimate'], /^\d+$/);

    const wishlist = parse(readFileSync(wishlistFile, 'utf8'), { columns: true });
    assert.deepEqual(Object.keys(wishlist[0]), [
      'femaleDbId',
      'maleDbId',
      'femaleName',
      'maleName',
      'wishType',
      'wishMin',
      'wishMax',
    ]);
    assert.deepEqual(
      wishlist.map((row) => [row.femaleDbId, row.maleDbId, row.wishType, row.wishMin, row.wishMax]),
      pairs.map(([female, male]) => [female, male, 'cross', '1', '1']),
    );

    const planned = JSON.parse(readFileSync(brapiFile, 'utf8'));
    assert.equal(planned.length, CROSSES);
    for (const [at, entry] of planned.entries()) {
      assert.equal(entry.crossingProjectName, PLAN);
      assert.equal(entry.crossingProjectDbId, 'tandura-wet-season-block');
      assert.equal(entry.status, 'TODO');
      assert.deepEqual(
        [
          entry.parent1.germplasmDbId,
          entry.parent1.parentType,
          entry.parent2.germplasmDbId,
          entry.parent2.parentType,
        ],
        [pairs[at][0], 'FEMALE', pairs[at][1], 'MALE'],
      );
      assert.ok(entry.parent1.germplasmName && entry.parent2.germplasmName);
    }
  });
});
