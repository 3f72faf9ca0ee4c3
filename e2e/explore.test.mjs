// The exploration views, Settings and About in Chromium against serve mode with the real data and engine.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { openBrowser } from './support/browser.mjs';
import { chooseLanguage, modelReadyCount, visit, waitForParents } from './support/page-steps.mjs';
import { startServe } from './support/serve.mjs';

const WAIT = { timeout: 60_000 };
// Set TANDURA_SCREENSHOTS=1 to refresh the picture of the largest family in docs/screenshots/.
const SHOTS = process.env.TANDURA_SCREENSHOTS === '1';
const shotDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../docs/screenshots');

async function shoot(page, name) {
  if (!SHOTS) return;
  mkdirSync(shotDir, { recursive: true });
  await page.screenshot({ path: path.join(shotDir, `${name}.png`) });
}

async function text(locator) {
  await locator.first().waitFor(WAIT);
  return (await locator.first().textContent()) ?? '';
}

describe('exploration views in serve mode', () => {
  let host;
  let browser;
  let page;

  before(async () => {
    host = await startServe();
    browser = await openBrowser({ viewport: { width: 1280, height: 800 } });
    page = browser.page;
    await page.goto(host.url);
    await page.getByText('Recorded lines').waitFor(WAIT);
  });

  after(async () => {
    await browser?.close();
    await host?.stop();
  });

  test('every view renders the real dataset and engine', async () => {
    const lineCount = await text(page.getByText('Recorded lines').locator('xpath=following-sibling::*[1]'));
    assert.match(lineCount, /^[1-9][\d,]*$/);
    assert.match(await text(page.getByText(/ of [\d,]+ lines · \d+\.\d%$/)), /lines/);

    await visit(page, '/lines');
    const table = page.getByRole('region', { name: 'Lines table' });
    await table.getByRole('row').nth(10).waitFor(WAIT);
    assert.equal(await table.getByRole('row').count(), 11);
    assert.match(await text(page.getByText(/^Rows 1–10$/)), /Rows/);

    await visit(page, '/pedigree');
    await page.getByRole('heading', { name: 'GID_1233' }).waitFor(WAIT);
    await page.locator('.react-flow__node[data-id="GID_1233"]').waitFor(WAIT);

    await visit(page, '/model-insights');
    const traitRows = page.getByRole('table').first().getByRole('row');
    await traitRows.nth(4).waitFor(WAIT);
    assert.equal(await traitRows.count(), 5);
    assert.match(await text(page.getByText(/^GY: kg\/ha \| /)), /Maximize$/);
    const validationRows = page.getByRole('table').nth(1).getByRole('row');
    assert.equal(await validationRows.count(), 5);
    const figures = [];
    for (let row = 1; row < 5; row += 1) {
      const cells = await validationRows.nth(row).getByRole('cell').allTextContents();
      assert.equal(cells.length, 7, cells.join(' | '));
      for (const cell of cells.slice(1)) assert.match(cell, /^-?[\d,]*\.?\d+$/, cells.join(' | '));
      figures.push(cells.slice(1).map((cell) => Number(cell.replaceAll(',', ''))));
    }
    // Columns: CV MAE, parent-disjoint MAE, two Spearman, baseline MAE, forward-in-time r.
    const passes = figures.every(([mae, , , , baseline, forward]) => mae < baseline && forward >= 0.5);
    const status = await text(page.getByText('Validation status').locator('xpath=following-sibling::*[1]'));
    assert.equal(status, passes ? 'Historical validation passed' : 'Validation figures shown per trait');
    assert.match(await text(page.getByText(/^Simulated rice breeding programme/)), /not real data/);

    await visit(page, '/settings');
    await page.getByText('Checked when loaded').waitFor(WAIT);
    assert.match(await text(page.getByText(/_internal\/bundles\/final-v1$/)), /final-v1/);

    await visit(page, '/about');
    await page.getByText('Dataset Attribution').waitFor(WAIT);
    // The sample is named a simulation and credited to no institute.
    const attribution = await text(page.getByTestId('dataset-attribution'));
    assert.match(attribution, /simulat/i);
    assert.doesNotMatch(attribution, /INIA|Uruguay|Dryad/);
    // About claims the validation only where Model Insights' figures support it.
    const caution = passes ? 'Historical validation passed · Decision-support only' : 'Decision-support only';
    await page
      .getByRole('listitem')
      .filter({ hasText: new RegExp(`^${caution}$`) })
      .waitFor(WAIT);
  });

  test('Line Explorer sends a line to Cross Lab and to Pedigree Explorer with its id encoded', async () => {
    await visit(page, '/lines');
    const table = page.getByRole('region', { name: 'Lines table' });
    const firstRow = table.getByRole('row').nth(1);
    await firstRow.waitFor(WAIT);
    const id = (await firstRow.getByRole('cell').first().textContent()).trim();
    const encoded = encodeURIComponent(id);
    assert.equal(
      await firstRow.getByRole('link', { name: `Use as Parent B for ${id}` }).getAttribute('href'),
      `/cross-lab?b=${encoded}`,
    );

    await firstRow.getByRole('button', { name: 'Profile' }).click();
    const detail = page.getByRole('region', { name: 'Line detail' });
    await detail.getByRole('heading', { name: id }).waitFor(WAIT);
    await detail.getByRole('link', { name: 'Use as Parent A' }).click();
    await page.waitForURL((url) => url.pathname === '/cross-lab' && url.search === `?a=${encoded}`, WAIT);
    await waitForParents(page, { A: id }, WAIT);

    await page.goBack();
    await page.getByRole('region', { name: 'Lines table' }).getByRole('row').nth(1).waitFor(WAIT);
    await page
      .getByRole('region', { name: 'Lines table' })
      .getByRole('row')
      .nth(1)
      .getByRole('button', { name: 'Profile' })
      .click();
    await page
      .getByRole('region', { name: 'Line detail' })
      .getByRole('link', { name: 'View Pedigree' })
      .click();
    await page.waitForURL((url) => url.pathname === '/pedigree' && url.search === `?line=${encoded}`, WAIT);
    await page
      .getByRole('region', { name: 'Selected line details' })
      .getByRole('heading', { name: id })
      .waitFor(WAIT);
  });

  test('Line Explorer sorts ids naturally, keeps sort and page size across views, and shows each trait with its decimals in both languages', async () => {
    await visit(page, '/lines');
    const table = page.getByRole('region', { name: 'Lines table' });
    const rows = table.locator('tbody tr');
    await rows.nth(9).waitFor(WAIT);
    const ids = await rows.evaluateAll((all) => all.map((row) => row.dataset.lineId));
    const numbers = ids.map((id) => Number(id.replace(/^\D+/, '')));
    assert.deepEqual(
      numbers,
      [...numbers].sort((a, b) => a - b),
      `not in natural order: ${ids.join(' ')}`,
    );

    await page.getByRole('combobox', { name: 'Rows per page' }).click();
    await page.getByRole('option', { name: '25', exact: true }).click();
    await rows.nth(24).waitFor(WAIT);
    const observations = table.getByRole('columnheader', { name: /Observations/ });
    // A count sorts largest first.
    await observations.getByRole('button').click();
    assert.equal(await observations.getAttribute('aria-sort'), 'descending');

    // Leaving for another view and coming back keeps the page size and the sort.
    await visit(page, '/model-insights');
    await page.getByText('Model Overview').waitFor(WAIT);
    await visit(page, '/lines');
    await rows.nth(24).waitFor(WAIT);
    assert.equal(await rows.count(), 25);
    assert.equal(await observations.getAttribute('aria-sort'), 'descending');
    const counts = (await rows.evaluateAll((all) => all.map((row) => row.cells[4].textContent))).map(
      (count) => Number(count.replaceAll(',', '')),
    );
    assert.deepEqual(
      counts,
      [...counts].sort((a, b) => b - a),
    );

    // Yield in whole kg/ha, the other traits with one decimal; each language's own marks.
    const shapes = {
      english: { GY: /^\d{1,3}(,\d{3})*$/, other: /^\d{1,3}\.\d$/ },
      indonesian: { GY: /^\d{1,3}(\.\d{3})*$/, other: /^\d{1,3},\d$/ },
    };
    // Read by cell, not by the region's name, which changes with the language.
    const traitCells = () =>
      page
        .locator('tbody td[data-trait]')
        .evaluateAll((cells) => cells.map((cell) => [cell.dataset.trait, cell.textContent]));
    const checkCells = (cells, shape) => {
      assert.ok(
        cells.some(([, value]) => value !== '—'),
        'no trait value shown',
      );
      for (const [trait, value] of cells) {
        if (value === '—') continue;
        assert.match(value, trait === 'GY' ? shape.GY : shape.other, `${trait} shown as ${value}`);
      }
    };
    checkCells(await traitCells(), shapes.english);

    await chooseLanguage(page, 'indonesian', WAIT);
    try {
      await visit(page, '/lines');
      await page.getByText(/^Baris 1–25$/).waitFor(WAIT);
      checkCells(await traitCells(), shapes.indonesian);
      // The simulator's notice that the data are simulated is translated too.
      await visit(page, '/');
      await page
        .getByTestId('data-notice')
        .filter({ hasText: /^Data simulasi: / })
        .waitFor(WAIT);
    } finally {
      await chooseLanguage(page, 'english', WAIT);
      // The tests after this one expect the first page of ten.
      await visit(page, '/lines');
      await page.getByRole('combobox', { name: 'Rows per page' }).click();
      await page.getByRole('option', { name: '10', exact: true }).click();
      await page.getByText(/^Rows 1–10$/).waitFor(WAIT);
    }
  });

  test('the Model-ready filter keeps exactly the genotyped lines the engine was trained on for every trait', async () => {
    const ready = await modelReadyCount(page, host);
    assert.ok(ready > 0, 'no model-ready line');
    await visit(page, '/lines');
    const rows = page.locator('tbody tr[data-line-id]');
    await rows.nth(9).waitFor(WAIT);
    const shownCount = page.getByText(/^[\d,]+ of [\d,]+ lines$/);
    const total = Number((await text(shownCount)).split(' of ')[0].replaceAll(',', ''));
    const shown = (count) => `${count.toLocaleString('en-US')} of ${total.toLocaleString('en-US')} lines`;
    const marked = () => rows.getByRole('img', { name: 'Model-ready' }).count();
    const choose = async (option) => {
      await page.getByRole('combobox', { name: 'Model-ready' }).click();
      await page.getByRole('option', { name: option, exact: true }).click();
      // The rest of the page is hidden from the accessibility tree until the list has gone.
      await page.getByRole('listbox').waitFor({ state: 'detached', ...WAIT });
    };

    await choose('Yes');
    await page.getByText(shown(ready), { exact: true }).waitFor(WAIT);
    assert.equal(await marked(), await rows.count());
    await choose('No');
    await page.getByText(shown(total - ready), { exact: true }).waitFor(WAIT);
    assert.equal(await marked(), 0);
    await choose('Any');
    await page.getByText(shown(total), { exact: true }).waitFor(WAIT);
  });

  test('a family of more than twelve folds behind "+N more", which expands and stays expanded across views', async () => {
    // The line with the most recorded offspring, by the host's own data.
    const { lines } = await host.invoke('reference_snapshot');
    const offspring = new Map();
    for (const line of lines)
      for (const parent of new Set(line.knownParents))
        offspring.set(parent, [...(offspring.get(parent) ?? []), line.id]);
    const [parent, children] = [...offspring].sort((a, b) => b[1].length - a[1].length)[0];
    assert.ok(children.length > 12, `${parent} has ${children.length} offspring`);
    const drawn = () =>
      page
        .locator('.react-flow__node')
        .evaluateAll((nodes, ids) => nodes.filter((node) => ids.includes(node.dataset.id)).length, children);

    await visit(page, `/pedigree?line=${encodeURIComponent(parent)}`);
    const details = page.getByRole('region', { name: 'Selected line details' });
    await details.getByRole('heading', { name: parent }).waitFor(WAIT);
    const more = page.getByRole('button', { name: `Show ${children.length - 12} more descendants` });
    await more.waitFor(WAIT);
    assert.equal(await more.textContent(), `+${children.length - 12} more`);
    assert.equal(await drawn(), 12);

    // By keyboard: a click aims at a position, which the graph's first fit to the view can still move. The
    // family opens in place: the view does not move, and focus goes to the first box that was folded.
    const viewport = page.locator('.react-flow__viewport');
    const framed = await viewport.evaluate((element) => element.style.transform);
    await more.press('Enter');
    await more.waitFor({ state: 'detached', ...WAIT });
    assert.equal(await drawn(), children.length);
    await page.locator('.react-flow__node button:focus').waitFor(WAIT);
    const focused = await page.evaluate(
      () => document.activeElement?.closest('.react-flow__node')?.dataset.id,
    );
    assert.ok(children.includes(focused), `focus is on ${focused}`);
    assert.equal(await viewport.evaluate((element) => element.style.transform), framed);

    // Another view and back: the same line, still expanded, and named in the address.
    await visit(page, '/lines');
    await page.getByRole('region', { name: 'Lines table' }).waitFor(WAIT);
    await visit(page, '/pedigree');
    await details.getByRole('heading', { name: parent }).waitFor(WAIT);
    await page.locator(`.react-flow__node[data-id="${children.at(-1)}"]`).waitFor(WAIT);
    assert.equal(await drawn(), children.length);
    assert.equal(await more.count(), 0);
    assert.equal(new URL(page.url()).search, `?line=${encodeURIComponent(parent)}`);
  });

  test('the largest family reads after fit to view: the selected line, a screenful of offspring, and every mate in the list', async () => {
    const { lines } = await host.invoke('reference_snapshot');
    const family = new Map();
    for (const line of lines)
      for (const parent of new Set(line.knownParents))
        family.set(parent, [...(family.get(parent) ?? []), line]);
    const [parent, children] = [...family].sort((a, b) => b[1].length - a[1].length)[0];
    const matesOf = (line) => [...new Set(line.knownParents.filter((id) => id !== parent))];

    await visit(page, `/pedigree?line=${encodeURIComponent(parent)}`);
    const details = page.getByRole('region', { name: 'Selected line details' });
    await details.getByRole('heading', { name: parent }).waitFor(WAIT);
    // The family may be open already: an opened family stays open across views.
    const more = page.getByRole('button', { name: `Show ${children.length - 12} more descendants` });
    const last = page.locator(`.react-flow__node[data-id="${children.at(-1).id}"]`);
    await more.or(last).first().waitFor(WAIT);
    if ((await more.count()) > 0) {
      await more.press('Enter');
      await more.waitFor({ state: 'detached', ...WAIT });
    }
    await last.waitFor(WAIT);
    await page.getByRole('button', { name: 'Zoom out' }).click();
    await page.getByRole('button', { name: 'Fit to view' }).click();

    // In view: wholly inside the canvas, and drawn no smaller than 11 px text allows (boxes 128 px wide at zoom 1).
    const inView = (ids) =>
      page.evaluate((wanted) => {
        const pane = globalThis.document.querySelector('.react-flow').getBoundingClientRect();
        return wanted.filter((id) => {
          const box = globalThis.document
            .querySelector(`.react-flow__node[data-id="${CSS.escape(id)}"]`)
            ?.getBoundingClientRect();
          return (
            box &&
            box.width >= (128 * 11) / 12 - 0.5 &&
            box.left >= pane.left &&
            box.right <= pane.right &&
            box.top >= pane.top &&
            box.bottom <= pane.bottom
          );
        });
      }, ids);
    const ids = children.map((line) => line.id);
    await page.waitForFunction(
      ([selected, offspring]) => {
        const pane = globalThis.document.querySelector('.react-flow')?.getBoundingClientRect();
        if (!pane) return false;
        const shown = (id) => {
          const box = globalThis.document
            .querySelector(`.react-flow__node[data-id="${CSS.escape(id)}"]`)
            ?.getBoundingClientRect();
          return (
            box &&
            box.left >= pane.left &&
            box.right <= pane.right &&
            box.top >= pane.top &&
            box.bottom <= pane.bottom
          );
        };
        return shown(selected) && offspring.filter(shown).length >= 16;
      },
      [parent, ids],
      WAIT,
    );
    assert.deepEqual(await inView([parent]), [parent]);
    const visible = await inView(ids);
    assert.ok(visible.length >= 16, `${visible.length} of ${ids.length} offspring in view`);

    // The side list: every offspring once, each with its other parents as the reference records them.
    const list = page.getByRole('table', { name: 'Descendants and their other parents' });
    const rows = await list
      .locator('tbody tr')
      .evaluateAll((all) => all.map((row) => [...row.cells].slice(0, 2).map((cell) => cell.textContent)));
    assert.equal(rows.length, children.length);
    const expected = new Map(children.map((line) => [line.id, matesOf(line).join(', ') || 'None recorded']));
    assert.deepEqual(new Map(rows), expected);
    await shoot(page, 'pedigree-explorer-largest-family');
  });

  test('lines are narrowed to recent years, and a profile shows the model’s breeding values', async () => {
    await visit(page, '/lines?select=GID_1233');
    const detail = page.getByRole('region', { name: 'Line detail' });
    await detail.locator('[data-breeding-value="GY"]').waitFor(WAIT);
    await page.waitForFunction(
      () => /\d/.test(document.querySelector('[data-breeding-value="GY"]')?.textContent ?? ''),
      null,
      WAIT,
    );
    assert.match(await text(detail.locator('[data-breeding-value="GY"]')), /^\d{1,3}(,\d{3})*$/);

    // The programme's span, the field's hint, is read whole, with room left for the number field's arrows.
    const hint = await page.getByLabel('Lines from year ≥').evaluate((input) => {
      const style = getComputedStyle(input);
      const context = document.createElement('canvas').getContext('2d');
      context.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
      const padding = parseFloat(style.paddingLeft) + parseFloat(style.paddingRight);
      return {
        text: input.placeholder,
        needed: context.measureText(input.placeholder).width,
        room: input.clientWidth - padding,
      };
    });
    assert.match(hint.text, /^\d{4}–\d{4}$/);
    assert.ok(hint.needed + 20 <= hint.room, JSON.stringify(hint));

    await page.getByLabel('Lines from year ≥').fill('2020');
    const table = page.getByRole('region', { name: 'Lines table' });
    await page.waitForFunction(
      () => {
        const cells = [...document.querySelectorAll('[data-column="year"]')];
        return cells.length > 0 && cells.every((cell) => Number(cell.textContent) >= 2020);
      },
      null,
      WAIT,
    );
    const years = await table.locator('[data-column="year"]').allTextContents();
    assert.ok(
      years.every((year) => /^\d{4}$/.test(year) && Number(year) >= 2020),
      years.join(', '),
    );
    await page.getByLabel('Lines from year ≥').fill('');
  });

  test('the plots carry their data as tables: a line profile’s distributions and predicted against observed', async () => {
    await visit(page, '/lines?select=GID_1233');
    const detail = page.getByRole('region', { name: 'Line detail' });
    const histogram = detail.getByRole('table', { name: 'Distribution of Grain Yield (GY)' });
    await histogram.waitFor({ state: 'attached', ...WAIT });
    const bins = await histogram.locator('tbody tr').count();
    assert.ok(bins > 1, `${bins} bins`);
    assert.equal(
      await detail.locator('figure[data-chart="Distribution of Grain Yield (GY)"] svg rect').count(),
      bins,
    );

    await visit(page, '/model-insights');
    const caption = 'Grain Yield (GY): predicted against observed';
    const points = page.getByRole('table', { name: caption });
    await points.waitFor({ state: 'attached', ...WAIT });
    const rows = await points
      .locator('tbody tr')
      .evaluateAll((all) => all.map((row) => [...row.cells].map((cell) => cell.textContent)));
    assert.ok(rows.length > 100, `${rows.length} held-out crosses`);
    for (const row of rows) for (const cell of row) assert.match(cell, /^\d{1,3}(,\d{3})*$/, row.join(' | '));
    assert.equal(await page.locator(`figure[data-chart="${caption}"] svg circle`).count(), rows.length);
  });

  test('clicking a pedigree node re-centres on it and Back returns to the previous line', async () => {
    await visit(page, '/pedigree?line=GID_1233');
    const details = page.getByRole('region', { name: 'Selected line details' });
    await details.getByRole('heading', { name: 'GID_1233' }).waitFor(WAIT);
    // The details panel can be ready before the canvas has drawn; the graph's nodes arrive in one render.
    await page.locator('.react-flow__node[data-id="GID_1233"]').waitFor(WAIT);
    const nodeIds = await page
      .locator('.react-flow__node')
      .evaluateAll((nodes) => nodes.map((n) => n.dataset.id));
    const other = nodeIds.find((id) => id !== 'GID_1233');
    assert.ok(other, `GID_1233 has no neighbours: ${nodeIds}`);

    await page.locator(`.react-flow__node[data-id="${other}"] button`).click();
    await details.getByRole('heading', { name: other }).waitFor(WAIT);
    assert.equal(new URL(page.url()).search, `?line=${encodeURIComponent(other)}`);
    // The former centre is now a neighbour of the new one.
    await page.locator('.react-flow__node[data-id="GID_1233"]').waitFor(WAIT);

    await page.goBack();
    await details.getByRole('heading', { name: 'GID_1233' }).waitFor(WAIT);
    assert.equal(new URL(page.url()).search, '?line=GID_1233');
  });

  test('Fit to view and Reset Graph both return a zoomed graph to its fitted view', async () => {
    await visit(page, '/pedigree?line=GID_1233');
    await page.locator('.react-flow__node[data-id="GID_1233"]').waitFor(WAIT);
    const viewport = page.locator('.react-flow__viewport');
    const transform = () => viewport.evaluate((element) => element.style.transform);
    const settled = async () => {
      let last = await transform();
      for (;;) {
        await page.waitForTimeout(300);
        const now = await transform();
        if (now === last) return now;
        last = now;
      }
    };
    const fitted = await settled();

    for (const restore of ['Fit to view', 'Reset Graph']) {
      await page.getByRole('button', { name: 'Zoom in' }).click();
      assert.notEqual(await settled(), fitted);
      await page.getByRole('button', { name: restore }).click();
      assert.equal(await settled(), fitted, restore);
    }
  });

  test('a stored dark theme is the colour of the page’s first frame', async () => {
    // A browser of its own, so the stored theme reaches no other test's page.
    const dark = await openBrowser({ viewport: { width: 1280, height: 800 } });
    try {
      await dark.page.addInitScript(() => {
        globalThis.localStorage.setItem('tandura-theme', 'dark');
        // The first animation frame comes just before the first paint: its colours are the first frame's.
        globalThis.__firstFrame = new Promise((resolve) =>
          globalThis.requestAnimationFrame(() => resolve(canvasColour())),
        );
        function canvasColour() {
          const { document } = globalThis;
          const colour = (element) => element && globalThis.getComputedStyle(element).backgroundColor;
          const root = colour(document.documentElement);
          return root !== 'rgba(0, 0, 0, 0)' ? root : colour(document.body);
        }
        globalThis.__canvasColour = canvasColour;
      });
      await dark.page.goto(host.url);
      await dark.page.getByText('Recorded lines').waitFor(WAIT);
      const [first, settled] = await dark.page.evaluate(async () => [
        await globalThis.__firstFrame,
        globalThis.__canvasColour(),
      ]);
      assert.equal(first, settled);
      const [red, green, blue] = settled.match(/\d+/g).map(Number);
      assert.ok(red + green + blue < 3 * 64, `${settled} is not a dark background`);
    } finally {
      await dark.close();
    }
  });

  test('Settings restarts an engine that was stopped', async () => {
    await page.evaluate(() => globalThis.__tanduraClient.stop());
    await visit(page, '/settings');
    const engineCard = page
      .locator('[data-slot=card]')
      .filter({ has: page.getByRole('heading', { name: 'Local analysis' }) });
    await engineCard.getByRole('alert').waitFor(WAIT);
    assert.equal(
      await text(engineCard.getByRole('alert')),
      'Local Tandura data or services could not be loaded.',
    );

    await engineCard.getByRole('button', { name: 'Restart local analysis' }).click();
    await engineCard
      .getByText('The analysis service is ready. Its model files were checked as they loaded.')
      .waitFor(WAIT);
    await engineCard.getByText('Checked when loaded').waitFor(WAIT);
    assert.equal(await engineCard.getByRole('alert').count(), 0);
  });

  test('choosing Bahasa Indonesia relabels every view', async () => {
    await chooseLanguage(page, 'indonesian', WAIT);

    const expectations = [
      ['/', 'Galur tercatat', 'Recorded lines'],
      ['/lines', 'Baris 1–10', 'Rows 1–10'],
      ['/pedigree', 'Atur Ulang Grafik', 'Reset Graph'],
      ['/model-insights', 'Ikhtisar Model', 'Model Overview'],
      ['/settings', 'Analisis lokal', 'Local analysis'],
      ['/about', 'Atribusi Dataset', 'Dataset Attribution'],
    ];
    for (const [path, indonesian, english] of expectations) {
      await visit(page, path);
      await page.getByText(indonesian, { exact: true }).first().waitFor(WAIT);
      assert.equal(
        await page.getByText(english, { exact: true }).count(),
        0,
        `${path} still shows ${english}`,
      );
    }

    await chooseLanguage(page, 'english', WAIT);
  });
});

describe('Pedigree Explorer exports through the save dialog', () => {
  const scratch = mkdtempSync(path.join(tmpdir(), 'tandura-pedigree-export-'));
  const answers = path.join(scratch, 'answers');
  const chosen = path.join(scratch, 'chosen');
  let host;
  let browser;
  let page;

  before(async () => {
    mkdirSync(chosen);
    writeFileSync(answers, '');
    host = await startServe({ env: { TANDURA_TEST_DIALOG_ANSWERS: answers } });
    browser = await openBrowser({ viewport: { width: 1280, height: 800 } });
    page = browser.page;
    await page.goto(host.url);
    await page.getByText('Recorded lines').waitFor(WAIT);
  });

  after(async () => {
    await browser?.close();
    await host?.stop();
    rmSync(scratch, { recursive: true, force: true });
  });

  test('PNG and SVG go to the files chosen in the dialog, nowhere else', async () => {
    await visit(page, '/pedigree?line=GID_1233');
    await page
      .getByRole('region', { name: 'Selected line details' })
      .getByRole('heading', { name: 'GID_1233' })
      .waitFor(WAIT);
    let downloads = 0;
    page.on('download', () => (downloads += 1));
    for (const kind of ['PNG', 'SVG']) {
      // The dialog's answer: the chosen folder, to which it adds the suggested name.
      writeFileSync(answers, `${chosen}/\n`);
      await page.getByRole('button', { name: 'Export view' }).click();
      await page.getByRole('menuitem', { name: `Export as ${kind}` }).click();
      const file = path.join(chosen, `pedigree-GID_1233.${kind.toLowerCase()}`);
      await page.getByText(`Exported to ${file}`).waitFor(WAIT);
    }
    const png = readFileSync(path.join(chosen, 'pedigree-GID_1233.png'));
    assert.deepEqual([...png.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    // Drawn at twice the picture's size: a real image, not an empty canvas.
    assert.ok(png.readUInt32BE(16) > 400 && png.readUInt32BE(20) > 200, `${png.readUInt32BE(16)}`);
    const svg = readFileSync(path.join(chosen, 'pedigree-GID_1233.svg'), 'utf8');
    assert.match(svg, /^<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg".*>GID_1233<\/text>.*<\/svg>$/s);
    assert.deepEqual(readdirSync(chosen).sort(), ['pedigree-GID_1233.png', 'pedigree-GID_1233.svg']);
    assert.equal(downloads, 0);
  });

  test('the largest family exports as one page-sized PNG with every offspring on it', async () => {
    const { lines } = await host.invoke('reference_snapshot');
    const family = new Map();
    for (const line of lines)
      for (const parent of new Set(line.knownParents))
        family.set(parent, [...(family.get(parent) ?? []), line.id]);
    const [parent, children] = [...family].sort((a, b) => b[1].length - a[1].length)[0];
    await visit(page, `/pedigree?line=${encodeURIComponent(parent)}`);
    const more = page.getByRole('button', { name: `Show ${children.length - 12} more descendants` });
    await more.press('Enter');
    await more.waitFor({ state: 'detached', ...WAIT });
    for (const kind of ['PNG', 'SVG']) {
      writeFileSync(answers, `${chosen}/\n`);
      await page.getByRole('button', { name: 'Export view' }).click();
      await page.getByRole('menuitem', { name: `Export as ${kind}` }).click();
      await page
        .getByText(`Exported to ${path.join(chosen, `pedigree-${parent}.${kind.toLowerCase()}`)}`)
        .waitFor(WAIT);
    }
    const png = readFileSync(path.join(chosen, `pedigree-${parent}.png`));
    const [width, height] = [png.readUInt32BE(16), png.readUInt32BE(20)];
    // A landscape page, no side past 4,096 px.
    assert.ok(width <= 4096 && height <= 4096 && width > height, `${width} × ${height}`);
    const svg = readFileSync(path.join(chosen, `pedigree-${parent}.svg`), 'utf8');
    for (const child of children) assert.ok(svg.includes(`>${child}</text>`), child);
  });
});
