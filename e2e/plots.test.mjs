// Every plot at 1024 and 1280 px in both languages: axis titles inside the drawing and clear of the tick labels,
// no two ticks of an axis alike, and a click on a trade-off point picking its pair's row.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { openApp } from './support/browser.mjs';
import { chooseLanguage, rankAnyway, trainedForEveryTrait, visit } from './support/page-steps.mjs';
import { startServe } from './support/serve.mjs';

const WAIT = { timeout: 90_000 };
const WIDTHS = [
  { width: 1024, height: 768 },
  { width: 1280, height: 800 },
];
// Set TANDURA_SCREENSHOTS=1 to keep a picture of each plot in build/plot-screenshots/.
const SHOTS = process.env.TANDURA_SCREENSHOTS === '1';
const shotDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../build/plot-screenshots');

/** What is wrong with the laid-out plots on the page, in words; empty when nothing is. */
async function layoutFaults(page) {
  return page.evaluate(() => {
    const faults = [];
    const inside = (inner, outer) =>
      inner.left >= outer.left - 0.5 &&
      inner.right <= outer.right + 0.5 &&
      inner.top >= outer.top - 0.5 &&
      inner.bottom <= outer.bottom + 0.5;
    const meet = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    for (const figure of globalThis.document.querySelectorAll('figure[data-chart]')) {
      const name = figure.getAttribute('data-chart');
      const svg = figure.querySelector('svg');
      const box = svg.getBoundingClientRect();
      const ticks = [...svg.querySelectorAll('.visx-axis-tick text')];
      for (const axis of svg.querySelectorAll('.visx-axis')) {
        const labels = [...axis.querySelectorAll('.visx-axis-tick text')].map((text) => text.textContent);
        if (new Set(labels).size !== labels.length) faults.push(`${name}: ticks repeat: ${labels.join(' ')}`);
      }
      for (const title of svg.querySelectorAll('.visx-axis-label')) {
        const rect = title.getBoundingClientRect();
        if (!inside(rect, box)) faults.push(`${name}: title "${title.textContent}" leaves the drawing`);
        for (const tick of ticks)
          if (meet(rect, tick.getBoundingClientRect()))
            faults.push(`${name}: title "${title.textContent}" meets tick "${tick.textContent}"`);
      }
      for (const tick of ticks)
        if (!inside(tick.getBoundingClientRect(), box))
          faults.push(`${name}: tick "${tick.textContent}" leaves the drawing`);
    }
    return faults;
  });
}

/** The Line Explorer trait headings whose name is not shown whole: a narrow table must still name each trait. */
async function unreadableTraitHeads(page) {
  return page.evaluate(() =>
    [...globalThis.document.querySelectorAll('th')]
      .filter((head) => /\((GY|DTF|NO|LB)\)/.test(head.textContent ?? ''))
      .filter((head) => {
        const box = head.getBoundingClientRect();
        const shown = [...head.querySelectorAll('span, abbr')].filter(
          (part) =>
            part.children.length === 0 &&
            part.getBoundingClientRect().width > 1 &&
            !/^\(/.test(part.textContent),
        );
        return (
          shown.length !== 1 ||
          shown[0].textContent.trim().length < 3 ||
          shown[0].getBoundingClientRect().right > box.right + 0.5
        );
      })
      .map((head) => head.textContent),
  );
}

async function shoot(page, name, figures) {
  if (!SHOTS) return;
  mkdirSync(shotDir, { recursive: true });
  const count = await figures.count();
  for (let index = 0; index < count; index += 1)
    await figures.nth(index).screenshot({ path: path.join(shotDir, `${name}-${index}.png`) });
}

describe('plots in serve mode', () => {
  let host;
  let browser;
  let page;

  before(async () => {
    host = await startServe();
    browser = await openApp(host.url, { viewport: WIDTHS[1] });
    page = browser.page;
  });

  after(async () => {
    await browser?.close();
    await host?.stop();
  });

  for (const language of ['english', 'indonesian'])
    test(`every plot lays out cleanly at 1024 and 1280 px in ${language}`, async () => {
      await chooseLanguage(page, language, WAIT);
      const views = [
        { name: 'lines', to: '/lines?select=GID_1233', charts: 4 },
        { name: 'model-insights', to: '/model-insights', charts: 4 },
      ];
      for (const viewport of WIDTHS) {
        await page.setViewportSize(viewport);
        for (const view of views) {
          await visit(page, view.to);
          const figures = page.locator('figure[data-chart]');
          await figures.nth(view.charts - 1).waitFor(WAIT);
          await page.waitForFunction(() => globalThis.document.fonts.status === 'loaded', null, WAIT);
          assert.deepEqual(await layoutFaults(page), [], `${view.name} at ${viewport.width} px`);
          if (view.name === 'lines')
            assert.deepEqual(await unreadableTraitHeads(page), [], `trait headings at ${viewport.width} px`);
          await shoot(page, `${view.name}-${language}-${viewport.width}`, figures);
        }
      }
    });

  test('Cross Lab’s strips keep their ticks distinct and inside the drawing at 1024 and 1280 px in both languages', async () => {
    const [parentA, parentB] = await trainedForEveryTrait(page);
    for (const language of ['english', 'indonesian']) {
      await chooseLanguage(page, language, WAIT);
      for (const viewport of WIDTHS) {
        await page.setViewportSize(viewport);
        await visit(page, `/cross-lab?a=${encodeURIComponent(parentA)}&b=${encodeURIComponent(parentB)}`);
        // The slots' labels change with the language; their values say the view has taken the parents.
        await page.waitForFunction(
          (ids) =>
            ids.every((id) =>
              [...globalThis.document.querySelectorAll('input')].some((input) => input.value === id),
            ),
          [parentA, parentB],
          WAIT,
        );
        await page.getByRole('button', { name: /^(Analyze Cross|Analisis Persilangan)$/ }).click();
        const figure = page.locator('figure[data-chart]');
        await figure.first().waitFor(WAIT);
        assert.deepEqual(await layoutFaults(page), [], `cross lab at ${viewport.width} px in ${language}`);
        await shoot(page, `cross-lab-${language}-${viewport.width}`, figure);
      }
    }
    await chooseLanguage(page, 'english', WAIT);
  });

  test('the trade-off plot marks its better ends, lays out cleanly and a click picks the pair’s row', async () => {
    await chooseLanguage(page, 'english', WAIT);
    for (const language of ['english', 'indonesian']) {
      await chooseLanguage(page, language, WAIT);
      for (const viewport of WIDTHS) {
        await page.setViewportSize(viewport);
        await visit(page, '/breed-designer');
        await page.waitForFunction(
          () => /(Selected|Dipilih): [1-9]/.test(globalThis.document.body.textContent ?? ''),
          null,
          WAIT,
        );
        await page
          .getByRole('button', { name: /^(Generate Candidate Pairs|Buat Pasangan Kandidat)$/ })
          .click();
        await rankAnyway(page, WAIT);
        const figure = page.locator('figure[data-chart]');
        await figure.first().waitFor(WAIT);
        await page.getByRole('row').filter({ hasText: 'C-050' }).waitFor(WAIT);
        await figure.getByTestId('scatter-better-x').waitFor(WAIT);
        assert.deepEqual(await layoutFaults(page), [], `trade-off at ${viewport.width} px in ${language}`);
        await shoot(page, `trade-off-${language}-${viewport.width}`, figure);
      }
    }
    // The point of the last-ranked pair picks its row, far down the table: in view, focused and marked.
    const points = page.getByTestId('scatter-point');
    const last = (await points.count()) - 1;
    // Dispatched on the point itself: a neighbour drawn over it would take a click at its centre.
    await points.nth(last).dispatchEvent('click');
    const row = page.locator('[role=row][aria-current=true]');
    await row.waitFor(WAIT);
    assert.equal(await row.count(), 1);
    assert.match((await row.textContent()) ?? '', new RegExp(`C-${String(last + 1).padStart(3, '0')}`));
    assert.ok(await row.evaluate((element) => element === globalThis.document.activeElement));
    const box = await row.boundingBox();
    const viewport = page.viewportSize();
    assert.ok(box && box.y >= 0 && box.y + box.height <= viewport.height, 'the picked row is in view');
    await chooseLanguage(page, 'english', WAIT);
  });
});
