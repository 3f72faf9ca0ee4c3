// Breed Designer in Chromium against serve mode: click to rendered results, and the longest main-thread task.
//
// Scenarios: a two-line pool (the baseline), the full eligible pool of the bundle (default filters), and a
// 1,000-line pool of genotyped lines, reported as every trait's parents by wrapping the page's engine client (a
// bundle may accept fewer). The page sends the pool's ids; the real engine ranks all its 499,500 pairs. Since
// the trade-off plot, "all rows" also includes drawing the ranked pairs in it.
// Run: node bench/ui/breed-designer.mjs (TANDURA_APP picks the host).
import { openBrowser } from '../../e2e/support/browser.mjs';
import { startServe } from '../../e2e/support/serve.mjs';

const RUNS = Number(process.env.BENCH_RUNS ?? 3);
const WAIT = { timeout: 180_000 };

async function visit(page, to) {
  await page.evaluate((target) => {
    globalThis.history.pushState({}, '', target);
    globalThis.dispatchEvent(new globalThis.PopStateEvent('popstate'));
  }, to);
}

/**
 * Wraps the page's engine client: stamps the moment each ranking answer arrives (so tasks that render it can be
 * told from tasks that send the request) and, unless `ids` is null, reports `ids` as every trait's parents.
 */
async function wrapClient(page, ids) {
  await page.evaluate((list) => {
    const state = (globalThis.__benchClient ??= { real: globalThis.__tanduraClient });
    globalThis.__tanduraClient = new Proxy(state.real, {
      get(target, property) {
        if (property === 'start' && list !== null)
          return async () => {
            const metadata = await target.start();
            const traits = Object.fromEntries(
              Object.entries(metadata.traits).map(([code, entry]) => [
                code,
                { ...entry, training_parent_ids: list },
              ]),
            );
            return { ...metadata, traits };
          };
        if (property === 'rank')
          return async (...args) => {
            const answer = await target.rank(...args);
            state.answeredAt = globalThis.performance.now();
            return answer;
          };
        const value = target[property];
        return typeof value === 'function' ? value.bind(target) : value;
      },
    });
  }, ids);
}

async function openDesigner(page, maxCount) {
  await visit(page, '/');
  await visit(page, '/breed-designer');
  await page.waitForFunction(
    () => /Selected: [1-9]/.test(globalThis.document.body.textContent ?? ''),
    null,
    WAIT,
  );
  await page.getByRole('spinbutton', { name: 'Maximum candidate count' }).fill(String(maxCount));
  const selected = await page.getByText(/^Selected:/).textContent();
  return Number(selected.replace(/\D/g, ''));
}

/** One click on "Generate Candidate Pairs", timed in the page until `expected` rows are mounted. */
async function generateOnce(page, expected) {
  return page.evaluate(
    (want) =>
      new Promise((resolve) => {
        const doc = globalThis.document;
        const tasks = [];
        const observer = new globalThis.PerformanceObserver((list) => {
          for (const entry of list.getEntries()) tasks.push({ at: entry.startTime, ms: entry.duration });
        });
        observer.observe({ type: 'longtask' });
        const button = [...doc.querySelectorAll('button')].find((b) =>
          b.textContent.includes('Generate Candidate Pairs'),
        );
        const start = globalThis.performance.now();
        button.click();
        let first = null;
        const poll = () => {
          const rows = doc.querySelectorAll('[role=table] [role=rowgroup]:last-child > [role=row]').length;
          const now = globalThis.performance.now();
          if (rows > 0 && first === null) first = now - start;
          if (rows >= want) {
            // Long-task entries arrive after their task; give the last ones time to land.
            setTimeout(() => {
              observer.disconnect();
              const answeredAt = globalThis.__benchClient.answeredAt;
              resolve({
                first,
                all: now - start,
                answer: answeredAt - start,
                longest: Math.max(0, ...tasks.map((task) => task.ms)),
                longestRender: Math.max(
                  0,
                  ...tasks.filter((task) => task.at >= answeredAt).map((task) => task.ms),
                ),
              });
            }, 300);
            return;
          }
          globalThis.requestAnimationFrame(poll);
        };
        globalThis.requestAnimationFrame(poll);
      }),
    expected,
  );
}

async function scenario(page, name, ids, maxCount) {
  await wrapClient(page, ids);
  const pool = await openDesigner(page, maxCount);
  const pairs = (pool * (pool - 1)) / 2;
  const expected = Math.min(maxCount, pairs);
  const runs = [];
  for (let i = 0; i < RUNS; i++) {
    // Any input change hides the results, so every click renders from scratch.
    await page.getByRole('textbox', { name: 'Search parent lines' }).fill(i % 2 ? '' : ' ');
    runs.push(await generateOnce(page, expected));
  }
  const median = (key) => runs.map((r) => r[key]).sort((a, b) => a - b)[Math.floor(runs.length / 2)];
  return {
    name,
    pool,
    pairs,
    rows: expected,
    firstRowMs: Math.round(median('first')),
    allRowsMs: Math.round(median('all')),
    answerMs: Math.round(median('answer')),
    longestTaskMs: Math.round(Math.max(...runs.map((r) => r.longest))),
    longestRenderTaskMs: Math.round(Math.max(...runs.map((r) => r.longestRender))),
  };
}

const host = await startServe({ timeoutMs: 60_000 });
const browser = await openBrowser({ viewport: { width: 1280, height: 800 } });
try {
  const { page } = browser;
  await page.goto(host.url);
  await page.getByRole('navigation', { name: 'Primary' }).waitFor(WAIT);
  await page.waitForFunction(() => globalThis.__tanduraClient !== undefined, null, WAIT);
  const snapshot = await host.invoke('reference_snapshot');
  const lines = typeof snapshot === 'string' ? JSON.parse(snapshot).lines : snapshot.lines;
  const genotyped = lines.filter((line) => line.hasGenotype).map((line) => line.id);

  const results = [];
  const twoParents = await page.evaluate(async () => {
    const metadata = await globalThis.__tanduraClient.start();
    return metadata.traits.GY.training_parent_ids.slice(0, 2);
  });
  const baseline = await scenario(page, 'two-line pool (baseline)', twoParents, 50);
  results.push(baseline);
  results.push(await scenario(page, 'full eligible pool, 50 rows', null, 50));
  results.push(await scenario(page, 'full eligible pool, 500 rows', null, 500));
  results.push(
    await scenario(
      page,
      `${Math.min(1000, genotyped.length)}-line pool, 500 rows`,
      genotyped.slice(0, 1000),
      500,
    ),
  );

  console.log(`Breed Designer, click to rendered results (median of ${RUNS}; longest tasks over all runs)`);
  console.log(
    '  (answer: the engine client hands over the ranking; render task: a task that began after it)',
  );
  for (const r of results) {
    const ratio = (r.allRowsMs / Math.max(1, baseline.allRowsMs)).toFixed(1);
    console.log(
      `  ${r.name.padEnd(34)} pool ${String(r.pool).padStart(5)}  pairs ${String(r.pairs).padStart(7)}  rows ${String(r.rows).padStart(3)}` +
        `  first row ${String(r.firstRowMs).padStart(5)} ms  all rows ${String(r.allRowsMs).padStart(5)} ms` +
        `  answer ${String(r.answerMs).padStart(5)} ms  longest task ${String(r.longestTaskMs).padStart(4)} ms` +
        `  longest render task ${String(r.longestRenderTaskMs).padStart(4)} ms  ×${ratio} baseline`,
    );
  }
} finally {
  await browser.close();
  await host.stop();
}
