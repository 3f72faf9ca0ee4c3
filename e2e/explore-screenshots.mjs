// Takes a 1280×800 screenshot of each exploration view, Settings and About in light and dark, for the docs.
// Usage: TANDURA_APP=build/app/tandura node e2e/explore-screenshots.mjs [output-dir]
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { openBrowser } from './support/browser.mjs';
import { startServe } from './support/serve.mjs';

const outDir = path.resolve(process.argv[2] ?? 'docs/screenshots');
const WAIT = { timeout: 60_000 };

const VIEWS = [
  ['overview', '/', (page) => page.getByText('Recorded lines').waitFor(WAIT)],
  [
    'line-explorer',
    '/lines?select=GID_1233',
    (page) => page.getByRole('region', { name: 'Line detail' }).getByRole('heading').first().waitFor(WAIT),
  ],
  ['pedigree-explorer', '/pedigree', (page) => page.locator('.react-flow__node').first().waitFor(WAIT)],
  ['model-insights', '/model-insights', (page) => page.getByText('Model Overview').waitFor(WAIT)],
  ['settings', '/settings', (page) => page.getByText('Verified by final-v1 loader').waitFor(WAIT)],
  ['about', '/about', (page) => page.getByText('Dataset Attribution').waitFor(WAIT)],
];

const host = await startServe();
const browser = await openBrowser({ viewport: { width: 1280, height: 800 } });
const { page } = browser;
try {
  mkdirSync(outDir, { recursive: true });
  await page.goto(host.url);
  await page.getByText('Recorded lines').waitFor(WAIT);
  for (const theme of ['light', 'dark']) {
    await page.evaluate((value) => globalThis.localStorage.setItem('tandura-theme', value), theme);
    for (const [name, route, ready] of VIEWS) {
      await page.goto(`${host.origin}${route}`);
      await ready(page);
      await page.waitForTimeout(700); // fonts, fit-to-view and entry animations settle
      const file = path.join(outDir, `${name}-${theme}.png`);
      await page.screenshot({ path: file });
      console.log(file);
    }
  }
} finally {
  await browser.close();
  await host.stop();
}
