// Screenshots of every view for the docs, light and dark: each at 1024 px (`<view>-1024-<theme>.png`), and at
// 1280 px the views no end-to-end test pictures (`<view>-<theme>.png`; TANDURA_SCREENSHOTS=1 with the decide,
// workspace and programmes tests refreshes the others). Then every view in Bahasa Indonesia, light, at both
// widths (`<view>-1024-id.png`, `<view>-id.png`).
// Usage: TANDURA_APP=build/app/tandura node e2e/screenshots.mjs [output-dir]
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { openBrowser } from './support/browser.mjs';
import { shownIn } from './support/catalogue.mjs';
import {
  chooseLanguage,
  pickRowAction,
  rankAnyway,
  trainedForEveryTrait,
  visit,
} from './support/page-steps.mjs';
import { startServe } from './support/serve.mjs';

const outDir = path.resolve(process.argv[2] ?? 'docs/screenshots');
const WAIT = { timeout: 90_000 };
const WIDE = { width: 1280, height: 800 };
const NARROW = { width: 1024, height: 768 };

/** Ranks the pool on all four traits, for Breed Designer's picture. */
async function rank(page) {
  await visit(page, '/breed-designer');
  await page.waitForFunction(
    () => /Selected: [1-9]/.test(globalThis.document.body.textContent ?? ''),
    null,
    WAIT,
  );
  for (const code of ['DTF', 'NO', 'LB'])
    await page.getByRole('spinbutton', { name: `${code} weight` }).fill('1');
  await page.getByRole('combobox', { name: 'DTF priority' }).click();
  await page.getByRole('option', { name: 'Earlier flowering' }).click();
  await page.getByRole('button', { name: 'Generate Candidate Pairs' }).click();
  await rankAnyway(page, WAIT);
  await page.getByRole('row').filter({ hasText: 'C-003' }).waitFor(WAIT);
  await page
    .getByRole('region', { name: 'Trade-off of the ranked pairs' })
    .getByRole('img')
    .first()
    .waitFor(WAIT);
}

/** Saves the first three ranked pairs, for the workspace's pictures. */
async function saveFirstThree(page) {
  for (const id of ['C-001', 'C-002', 'C-003']) {
    const row = page.getByRole('row').filter({ hasText: id });
    await pickRowAction(page, row, 'Add', WAIT);
    await row.getByRole('link', { name: 'Saved' }).waitFor(WAIT);
  }
}

/** A candidate's compare box, named "Compare <name>" in the language `t` shows. */
const compareBox = (t) => new RegExp(`^${t('Compare {name}').replace('{name}', '')}`);

// [file name, shown at 1280 px too in English, how to know it is drawn (given the language's texts), how to get there]
const VIEWS = [
  ['overview', true, (page, t) => page.getByText(t('Recorded lines')).waitFor(WAIT), '/'],
  [
    'line-explorer',
    true,
    (page, t) =>
      page
        .getByRole('region', { name: t('Line detail') })
        .getByRole('heading')
        .first()
        .waitFor(WAIT),
    '/lines?select=GID_1233',
  ],
  [
    'pedigree-explorer',
    true,
    (page) => page.locator('.react-flow__node').first().waitFor(WAIT),
    '/pedigree?line=GID_1233',
  ],
  ['model-insights', true, (page, t) => page.getByText(t('Model Overview')).waitFor(WAIT), '/model-insights'],
  [
    'cross-lab',
    false,
    async (page, t) => {
      await page.getByRole('button', { name: t('Analyze Cross') }).click();
      await page.getByText(t('Analysis complete')).waitFor(WAIT);
    },
    async (page) => {
      const [a, b] = await trainedForEveryTrait(page);
      return `/cross-lab?a=${encodeURIComponent(a)}&b=${encodeURIComponent(b)}`;
    },
  ],
  [
    'breed-designer',
    false,
    async (page, t) => {
      await page
        .getByRole('region', { name: t('Trade-off of the ranked pairs') })
        .getByRole('img')
        .first()
        .waitFor(WAIT);
      await page
        .getByText(t('Candidate Results'))
        .evaluate((title) => title.scrollIntoView({ block: 'start' }));
    },
    '/breed-designer',
  ],
  [
    'candidate-workspace',
    false,
    (page, t) =>
      page
        .getByRole('checkbox', { name: compareBox(t) })
        .first()
        .waitFor(WAIT),
    '/candidates',
  ],
  [
    'candidate-compare',
    false,
    async (page, t) => {
      const boxes = page.getByRole('checkbox', { name: compareBox(t) });
      for (let box = 0; box < 3; box += 1) await boxes.nth(box).check();
      await page.getByRole('button', { name: new RegExp(`^${t('Compare candidates')}`) }).click();
      await page.getByRole('dialog', { name: t('Compare saved candidates') }).waitFor(WAIT);
    },
    '/candidates',
  ],
  ['settings', true, (page, t) => page.getByText(t('Checked when loaded')).waitFor(WAIT), '/settings'],
  ['about', true, (page, t) => page.getByText(t('Dataset Attribution')).waitFor(WAIT), '/about'],
];

/** Each picture of one view: at each size, reached, drawn, settled, then taken. */
async function shoot(name, ready, route, pictures, language = 'english') {
  const t = (text) => shownIn(language, text);
  for (const [size, file] of pictures) {
    await page.setViewportSize(size);
    await visit(page, typeof route === 'function' ? await route(page) : route);
    await ready(page, t);
    await page.waitForTimeout(700); // fonts, fit-to-view and entry animations settle
    await page.screenshot({ path: path.join(outDir, file) });
    console.log(path.join(outDir, file));
    await page.keyboard.press('Escape');
  }
}

const host = await startServe();
const browser = await openBrowser({ viewport: WIDE });
const { page } = browser;
try {
  mkdirSync(outDir, { recursive: true });
  await page.goto(host.url);
  await page.getByText('Recorded lines').waitFor(WAIT);
  for (const theme of ['light', 'dark']) {
    // One page load per theme; the ranking lives in the page, the saved candidates in the workspace.
    await page.evaluate((value) => globalThis.localStorage.setItem('tandura-theme', value), theme);
    await page.goto(host.url);
    await page.getByText('Recorded lines').waitFor(WAIT);
    await rank(page);
    if (theme === 'light') await saveFirstThree(page);
    for (const [name, wide, ready, route] of VIEWS)
      await shoot(name, ready, route, [
        [NARROW, `${name}-1024-${theme}.png`],
        ...(wide ? [[WIDE, `${name}-${theme}.png`]] : []),
      ]);
  }
  // Bahasa Indonesia, light: the language changes in place, so the ranking and the saved candidates stay.
  await page.evaluate(() => globalThis.localStorage.setItem('tandura-theme', 'light'));
  await page.goto(host.url);
  await page.getByText('Recorded lines').waitFor(WAIT);
  await rank(page);
  await chooseLanguage(page, 'indonesian', WAIT);
  for (const [name, , ready, route] of VIEWS)
    await shoot(
      name,
      ready,
      route,
      [
        [NARROW, `${name}-1024-id.png`],
        [WIDE, `${name}-id.png`],
      ],
      'indonesian',
    );
} finally {
  await browser.close();
  await host.stop();
}
