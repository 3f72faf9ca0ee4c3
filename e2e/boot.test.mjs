// Start-up, navigation and preferences in Chromium against serve mode with the real engine.
/* global document, MutationObserver -- these run inside the page through page.evaluate and addInitScript */
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { openBrowser } from './support/browser.mjs';
import { appPath, startServe } from './support/serve.mjs';

const WAIT = { timeout: 60_000 };
const FALLBACK = 'The local Tandura analysis service could not be loaded.';

/** Records, from the first DOM change on, which stages the start-up card shows as ready. */
const recordGate = () => {
  globalThis.__gateSnapshots = [];
  new MutationObserver(() => {
    const card = document.querySelector('[data-testid="startup-gate"]');
    if (!card) return;
    const ready = [...card.querySelectorAll('li[data-stage]')]
      .filter((item) => item.textContent.includes('Ready'))
      .map((item) => item.dataset.stage);
    const last = globalThis.__gateSnapshots.at(-1);
    if (!last || last.join() !== ready.join()) globalThis.__gateSnapshots.push(ready);
  }).observe(document, { childList: true, subtree: true, characterData: true });
};

async function gateOpened(page) {
  await page.getByRole('heading', { level: 1 }).waitFor(WAIT);
  await page.getByTestId('startup-gate').waitFor({ state: 'detached', ...WAIT });
}

async function activeNavItems(page) {
  return page.locator('nav a[aria-current="page"]').allTextContents();
}

describe('boot in serve mode', () => {
  let host;
  let browser;
  let page;

  before(async () => {
    host = await startServe();
    browser = await openBrowser();
    page = browser.page;
  });

  after(async () => {
    await browser?.close();
    await host?.stop();
  });

  test('the gate ticks its stages as they finish and opens on the real engine', async () => {
    await page.addInitScript(recordGate);
    await page.goto(host.url);
    await gateOpened(page);

    const snapshots = await page.evaluate(() => globalThis.__gateSnapshots);
    assert.ok(snapshots.length >= 2, `the card showed progress: ${JSON.stringify(snapshots)}`);
    assert.deepEqual(snapshots[0], []);
    for (let i = 1; i < snapshots.length; i += 1) {
      assert.ok(
        snapshots[i - 1].every((key) => snapshots[i].includes(key)),
        `a ticked stage never unticks: ${JSON.stringify(snapshots)}`,
      );
    }
    assert.equal(await page.getByRole('heading', { level: 1 }).textContent(), 'Overview');
  });

  test('navigation marks one item, follows clicks, and keeps an unknown address on the Overview', async () => {
    await page
      .getByRole('navigation', { name: 'Primary' })
      .getByRole('link', { name: 'Line Explorer' })
      .click();
    await page.waitForURL((url) => url.pathname === '/lines');
    // The address changes before the new view and its marked item have rendered.
    await page.getByRole('heading', { level: 1, name: 'Line Explorer' }).waitFor(WAIT);
    assert.deepEqual(await activeNavItems(page), ['Line Explorer']);

    await page.getByRole('link', { name: 'Overview' }).click();
    await page.waitForURL((url) => url.pathname === '/');
    await page.getByRole('heading', { level: 1, name: 'Overview' }).waitFor(WAIT);
    assert.deepEqual(await activeNavItems(page), ['Overview']);

    await page.goto(`${host.origin}/nowhere`);
    await gateOpened(page);
    assert.equal(new URL(page.url()).pathname, '/nowhere');
    assert.equal(await page.getByRole('heading', { level: 1 }).textContent(), 'Overview');
    await page.getByText('Explore rice breeding data and manage your research workspace.').waitFor(WAIT);
    assert.deepEqual(await activeNavItems(page), []);
  });

  test('language, theme and density switch at once and survive a reload', async () => {
    await page.goto(`${host.origin}/settings`);
    await gateOpened(page);
    const root = () =>
      page.evaluate(() => ({
        lang: document.documentElement.lang,
        dark: document.documentElement.classList.contains('dark'),
        density: document.documentElement.dataset.interfaceDensity,
        navHeight: document.querySelector('nav a').getBoundingClientRect().height,
      }));
    assert.deepEqual(await root(), { lang: 'en', dark: false, density: 'comfortable', navHeight: 42 });

    await page.getByRole('radio', { name: 'Dark' }).click();
    await page.getByRole('radio', { name: 'Compact' }).click();
    await page.getByRole('combobox', { name: 'Language preference' }).click();
    await page.getByRole('option', { name: 'Bahasa Indonesia' }).click();
    await page.getByRole('heading', { level: 1, name: 'Pengaturan' }).waitFor(WAIT);
    assert.deepEqual(await root(), { lang: 'id', dark: true, density: 'compact', navHeight: 34 });

    // The stored choices are on the root before the bundle runs, so the first paint is already right.
    await page.reload({ waitUntil: 'domcontentloaded' });
    const early = await page.evaluate(() => [
      document.documentElement.lang,
      document.documentElement.className,
      document.documentElement.dataset.interfaceDensity,
    ]);
    assert.deepEqual(early, ['id', 'dark', 'compact']);
    await page.getByRole('heading', { level: 1, name: 'Pengaturan' }).waitFor(WAIT);
    assert.deepEqual(await root(), { lang: 'id', dark: true, density: 'compact', navHeight: 34 });
  });
});

describe('boot with the engine unavailable', () => {
  let host;
  let browser;
  let scratch;

  before(async () => {
    scratch = mkdtempSync(path.join(tmpdir(), 'tandura-bundle-'));
  });

  after(async () => {
    await browser?.close();
    await host?.stop();
    rmSync(scratch, { recursive: true, force: true });
  });

  test('the gate stops on the fall-back text and Try again opens it once the engine is back', async () => {
    // The engine finds no model bundle until the test puts one where it is told to look.
    const bundleDir = path.join(scratch, 'final-v1');
    host = await startServe({ env: { TANDURA_BUNDLE_DIR: bundleDir } });
    browser = await openBrowser();
    const { page } = browser;
    await page.goto(host.url);

    const alert = page.getByTestId('startup-gate').getByRole('alert');
    await alert.waitFor(WAIT);
    assert.equal(await alert.textContent(), FALLBACK);
    // The failed stage stops the gate at once; the others finish on their own time.
    for (const stage of ['data', 'workspace']) {
      await page.locator(`li[data-stage="${stage}"]`, { hasText: /Ready$/ }).waitFor(WAIT);
    }
    assert.doesNotMatch(await page.locator('li[data-stage="analysis"]').textContent(), /Ready$/);
    assert.equal(await page.locator('[data-testid="startup-gate"] .animate-spin').count(), 0);

    cpSync(path.join(path.dirname(appPath()), '_internal', 'bundles', 'final-v1'), bundleDir, {
      recursive: true,
    });
    await page.getByRole('button', { name: 'Try again' }).click();
    await gateOpened(page);
    assert.equal(await page.getByRole('heading', { level: 1 }).textContent(), 'Overview');
  });
});
