// Line Explorer keystroke over 100,000 lines and Pedigree Explorer navigation to a fitted 200-descendant graph,
// measured in Chromium against serve mode with a generated reference snapshot; each against a small baseline.
import path from 'node:path';
import { openBrowser } from '../../e2e/support/browser.mjs';
import { startServe } from '../../e2e/support/serve.mjs';

const buildDir = process.argv[2] ?? 'build';
process.env.TANDURA_APP ??= path.resolve(buildDir, 'app/tandura');

const WAIT = { timeout: 120_000 };
const KEYSTROKES = 60;
const NAVIGATIONS = 12;

/** A deterministic programme: founders, two hubs (200 and 5 descendants) and filler lines up to `lineCount`. */
function snapshotText(lineCount) {
  let seed = 12345;
  const random = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  const lines = [];
  const add = (id, knownParents) => {
    const estimates = [
      { trait: 'DTF', value: 90 + random(150) / 10, unit: 'days', observationCount: 3 },
      { trait: 'GY', value: 7000 + random(3000), unit: 'kg/ha', observationCount: 3 },
      { trait: 'LB', value: random(90) / 10, unit: 'SES IRRI rating points', observationCount: 3 },
      { trait: 'NO', value: random(90) / 10, unit: 'modified SES IRRI rating points', observationCount: 3 },
    ];
    lines.push({
      estimates,
      hasGenotype: random(10) === 0,
      hasPedigree: knownParents.length > 0,
      hasPhenotype: true,
      id,
      knownParents,
      name: id,
      phenotypeObservations: 12,
    });
  };
  const founder = (i) => `F_${String(i).padStart(4, '0')}`;
  for (let i = 0; i < 100; i++) add(founder(i), []);
  add('HUB_BIG', [founder(0), founder(1)]);
  add('HUB_SMALL', [founder(2), founder(3)]);
  for (let i = 0; i < 200; i++) add(`HB_${String(i).padStart(3, '0')}`, ['HUB_BIG', founder(10 + (i % 90))]);
  for (let i = 0; i < 5; i++) add(`HS_${i}`, ['HUB_SMALL', founder(10 + i)]);
  for (let i = 0; lines.length < lineCount; i++) {
    const pick = () =>
      i < 50 || random(4) === 0 ? founder(random(100)) : `SIM_${String(random(i)).padStart(6, '0')}`;
    add(`SIM_${String(i).padStart(6, '0')}`, [pick(), pick()]);
  }
  const summary = {
    data_notice: 'Generated benchmark data.',
    genotyped_line_count: lines.filter((l) => l.hasGenotype).length,
    line_count: lines.length,
    pedigree_line_count: lines.filter((l) => l.hasPedigree).length,
    phenotype_observation_count: lines.length * 12,
    phenotyped_line_count: lines.length,
  };
  return JSON.stringify({ ok: true, result: { lines, summary } });
}

/** Opens the application with `reference_snapshot` answered from the generated programme. */
async function openWith(page, url, lineCount) {
  const body = snapshotText(lineCount);
  await page.unrouteAll();
  await page.route('**/ipc/invoke', (route) => {
    if (route.request().postDataJSON()?.cmd === 'reference_snapshot') {
      return route.fulfill({ status: 200, contentType: 'application/json', body });
    }
    return route.continue();
  });
  await page.goto(url);
}

function stats(samples) {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { median: at(0.5), p90: at(0.9), max: sorted[sorted.length - 1] };
}

const fmt = (ms) => `${ms.toFixed(2)} ms`;

/** Input event to the table re-rendered and laid out, for a cycle of searches that each change the rows. */
async function keystrokes(page, count) {
  await page.getByRole('region', { name: 'Lines table' }).getByRole('row').nth(10).waitFor(WAIT);
  return page.evaluate(async (count) => {
    const input = document.querySelector('input[type=search]');
    const region = document.querySelector('[aria-label="Lines table"]');
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
    const sequence = ['1', '12', '123', '1234', '123', '12', '1', ''];
    const samples = [];
    for (let i = 0; i < count; i++) {
      const before = region.textContent;
      const started = performance.now();
      setValue.call(input, sequence[i % sequence.length]);
      input.dispatchEvent(new Event('input', { bubbles: true }));
      // A discrete input event is rendered before dispatch returns; reading a layout figure forces style and layout.
      void region.offsetHeight;
      const finished = performance.now();
      if (region.textContent === before && i % sequence.length !== 0)
        throw new Error('the table did not change');
      samples.push(finished - started);
      await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    }
    return samples;
  }, count);
}

/** Click on a hub's node to the hub's graph drawn, measured and fitted inside the canvas, and back again. */
async function navigations(page, origin, hub, descendant, expectedNodes, count) {
  await page.goto(`${origin}/pedigree?line=${descendant}`);
  const samples = [];
  for (let i = 0; i < count; i++) {
    await page.locator(`.react-flow__node[data-id="${hub}"] button`).waitFor(WAIT);
    await page.waitForTimeout(50);
    const elapsed = await page.evaluate(
      ({ hub, expectedNodes }) =>
        new Promise((resolve, reject) => {
          const started = performance.now();
          document.querySelector(`.react-flow__node[data-id="${hub}"] button`).click();
          // Cheap checks every frame; the full geometry only once the new graph is all there.
          const fitted = () => {
            const pane = document.querySelector('.react-flow');
            const nodes = document.querySelectorAll('.react-flow__node');
            if (!pane || nodes.length !== expectedNodes) return false;
            if (document.querySelector('.react-flow__node.selected')?.dataset.id !== hub) return false;
            for (const node of nodes) if (node.style.visibility === 'hidden') return false;
            const box = pane.getBoundingClientRect();
            for (const node of nodes) {
              const r = node.getBoundingClientRect();
              if (
                r.left < box.left - 1 ||
                r.right > box.right + 1 ||
                r.top < box.top - 1 ||
                r.bottom > box.bottom + 1
              ) {
                return false;
              }
            }
            return true;
          };
          const poll = () => {
            if (fitted()) resolve(performance.now() - started);
            else if (performance.now() - started > 30_000) {
              const nodes = [...document.querySelectorAll('.react-flow__node')].map((n) => {
                const r = n.getBoundingClientRect();
                return `${n.dataset.id}${n.classList.contains('selected') ? '*' : ''}@${Math.round(r.left)},${Math.round(r.top)}`;
              });
              reject(
                new Error(
                  `the graph was never fitted: ${location.search} ${nodes.length} nodes ${nodes.slice(0, 12).join(' ')}`,
                ),
              );
            } else requestAnimationFrame(poll);
          };
          requestAnimationFrame(poll);
        }),
      { hub, expectedNodes },
    );
    samples.push(elapsed);
    await page.goBack();
  }
  return samples;
}

async function main() {
  const host = await startServe();
  const browser = await openBrowser({ viewport: { width: 1280, height: 800 } });
  const { page } = browser;
  try {
    await page.goto(host.url); // stores the session token
    const origin = host.origin;

    const results = {};
    for (const lineCount of [1_000, 100_000]) {
      await openWith(page, `${origin}/lines`, lineCount);
      await keystrokes(page, 8); // warm-up
      results[lineCount] = stats(await keystrokes(page, KEYSTROKES));
    }
    const small = results[1_000];
    const large = results[100_000];
    console.log(
      `Line Explorer keystroke to rendered table, ${KEYSTROKES} keystrokes (target < 16 ms over 100,000 lines)`,
    );
    console.log(
      `  1,000 lines (baseline): median ${fmt(small.median)}, p90 ${fmt(small.p90)}, max ${fmt(small.max)}`,
    );
    console.log(
      `  100,000 lines:          median ${fmt(large.median)}, p90 ${fmt(large.p90)}, max ${fmt(large.max)}`,
    );
    console.log(`  ratio (median, 100,000 / 1,000): ${(large.median / small.median).toFixed(1)}x`);

    await openWith(page, `${origin}/pedigree?line=HS_0`, 100_000);
    const fewer = stats(await navigations(page, origin, 'HUB_SMALL', 'HS_0', 1 + 2 + 5, NAVIGATIONS));
    const many = stats(await navigations(page, origin, 'HUB_BIG', 'HB_000', 1 + 2 + 200, NAVIGATIONS));
    console.log(
      `Pedigree Explorer navigation to fitted graph over 100,000 lines, ${NAVIGATIONS} runs (target < 150 ms at 200 descendants)`,
    );
    console.log(
      `  5 descendants (baseline): median ${fmt(fewer.median)}, p90 ${fmt(fewer.p90)}, max ${fmt(fewer.max)}`,
    );
    console.log(
      `  200 descendants:          median ${fmt(many.median)}, p90 ${fmt(many.p90)}, max ${fmt(many.max)}`,
    );
    console.log(`  ratio (median, 200 / 5): ${(many.median / fewer.median).toFixed(1)}x`);
  } finally {
    await browser.close();
    await host.stop();
  }
}

await main();
