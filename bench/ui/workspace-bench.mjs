// Candidate Workspace with thousands of candidates: time from a filter, search or sort input to the next paint.
//
// Builds the real interface (production mode) behind a page that first fills the session-memory store, opens
// it in Chromium at 1280×800, performs each interaction, and reads the browser's own Event Timing entries
// (input to next paint) and Long Tasks. A 50-candidate run in the same process is the baseline.
// Usage: node bench/ui/workspace-bench.mjs [count=5000] (`make bench` passes the build folder first; a count is
// the first argument made of digits).
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, existsSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const repo = fileURLToPath(new URL('../..', import.meta.url));
const count = Number(process.argv.slice(2).find((argument) => /^\d+$/.test(argument)) ?? 5000);
const BASELINE = 50;
const TARGET_MS = 100;
const ROUNDS = 5;

const out = mkdtempSync(join(tmpdir(), 'tandura-workspace-bench-'));
execFileSync(
  'npx',
  ['vite', 'build', '--config', 'bench/ui/vite.workspace.config.ts', '--logLevel', 'error'],
  {
    cwd: repo,
    env: { ...process.env, TANDURA_BENCH_OUT: out },
    stdio: ['ignore', 'ignore', 'inherit'],
  },
);

const TYPES = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.svg': 'image/svg+xml',
  '.woff2': 'font/woff2',
};
const server = createServer((request, response) => {
  const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
  const file = join(out, path);
  const found = path !== '/' && file.startsWith(out) && existsSync(file) ? file : join(out, 'index.html');
  response.writeHead(200, { 'content-type': TYPES[extname(found)] ?? 'application/octet-stream' });
  response.end(readFileSync(found));
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

const profile = mkdtempSync(join(tmpdir(), 'tandura-workspace-bench-profile-'));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: '/usr/bin/chromium',
  headless: true,
  viewport: { width: 1280, height: 800 },
  args: [
    '--no-sandbox',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
  ],
});

// Collected in the page from the start: every slow enough event (input to next paint) and every long task.
await context.addInitScript(() => {
  window.__events = [];
  window.__long = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries())
      window.__events.push({ start: entry.startTime, duration: entry.duration });
  }).observe({ type: 'event', durationThreshold: 16, buffered: true });
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries())
      window.__long.push({ start: entry.startTime, duration: entry.duration });
  }).observe({ type: 'longtask' });
});

async function chooseOption(page, combobox, option) {
  await page.getByRole('combobox', { name: combobox }).click();
  await page.getByRole('option', { name: option, exact: true }).waitFor();
  return () => page.getByRole('option', { name: option, exact: true }).click();
}

/** Runs one interaction and returns its slowest input-to-paint time and longest main-thread task (ms). */
async function measure(page, prepare) {
  const act = await prepare();
  const since = await page.evaluate(() => performance.now());
  await act();
  await page.waitForTimeout(600);
  return page.evaluate((t0) => {
    const after = (entries) => entries.filter((entry) => entry.start >= t0 - 1);
    const events = after(window.__events).map((entry) => entry.duration);
    const tasks = after(window.__long).map((entry) => entry.duration);
    // Event Timing reports only events of 16 ms or more: none means faster than that.
    return { paint: events.length ? Math.max(...events) : 16, task: tasks.length ? Math.max(...tasks) : 0 };
  }, since);
}

const search = (page) => page.getByRole('searchbox', { name: 'Search candidates' });
const INTERACTIONS = [
  ['sort Name: A–Z', (page) => chooseOption(page, 'Sort candidates', 'Name: A–Z')],
  ['sort Updated: newest', (page) => chooseOption(page, 'Sort candidates', 'Updated: newest')],
  ['sort Created: newest', (page) => chooseOption(page, 'Sort candidates', 'Created: newest')],
  ['status filter For Review', (page) => chooseOption(page, 'Filter by review status', 'For Review')],
  ['status filter All', (page) => chooseOption(page, 'Filter by review status', 'All')],
  ['search "GID_12"', async (page) => () => search(page).fill('GID_12')],
  ['clear search', async (page) => () => search(page).fill('')],
];

async function run(n) {
  const page = await context.newPage();
  await page.goto(`${origin}/candidates?count=${n}`);
  await page.waitForFunction((expected) => window.__seeded === expected, n, { timeout: 300_000 });
  await page.getByRole('button', { name: `Compare candidates (0/3)` }).waitFor({ timeout: 60_000 });
  await page.waitForFunction(
    (expected) => document.querySelectorAll('tbody tr').length === Math.min(expected, 40),
    n,
    { timeout: 60_000 },
  );
  // The machine may be shared: repeat every interaction and keep the median of each figure.
  const samples = Object.fromEntries(INTERACTIONS.map(([name]) => [name, []]));
  for (let round = 0; round < ROUNDS; round += 1) {
    for (const [name, prepare] of INTERACTIONS) samples[name].push(await measure(page, () => prepare(page)));
  }
  await page.close();
  const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
  return Object.fromEntries(
    Object.entries(samples).map(([name, runs]) => [
      name,
      { paint: median(runs.map((r) => r.paint)), task: median(runs.map((r) => r.task)) },
    ]),
  );
}

try {
  const baseline = await run(BASELINE);
  const full = await run(count);
  console.log(
    `Candidate Workspace, ${count} candidates (baseline ${BASELINE}); median of ${ROUNDS} runs, input to next paint, target < ${TARGET_MS} ms`,
  );
  console.log('interaction                  paint ms  longest task ms  baseline paint ms  ratio');
  for (const [name] of INTERACTIONS) {
    const a = full[name];
    const b = baseline[name];
    console.log(
      `${name.padEnd(28)} ${String(Math.round(a.paint)).padStart(8)}  ${String(Math.round(a.task)).padStart(15)}  ${String(
        Math.round(b.paint),
      ).padStart(17)}  ${(a.paint / b.paint).toFixed(1).padStart(5)}`,
    );
  }
} finally {
  await context.close();
  server.close();
  rmSync(out, { recursive: true, force: true });
  rmSync(profile, { recursive: true, force: true });
}
