// The engine link and the SQL bridge in the real window (WebKitGTK under Xvfb, driven over WebDriver),
// timed page to page: a `predict` round trip through EngineClient, a `rank` of every pair of a 200-line pool
// (the ids sent, the best 500 pairs back), and a 500-row `select`, each against the bridge's own
// round trip (`greet`) measured the same way.
import path from 'node:path';
import { openWindow } from '../../e2e/support/window-driver.mjs';

const buildDir = process.argv[2] ?? 'build';
const app = process.env.TANDURA_APP ?? path.resolve(buildDir, 'app/tandura');
// Batches of calls, each timed whole: the page's clock is coarsened to a millisecond.
const ROUNDS = { greet: 40, predict: 30, rank: 3, select: 12 };
const BATCH = 10;

// Runs in the page.
const PAGE_BENCH = `
const [rounds, batch] = arguments;
const host = window.__TANDURA_HOST__;
const client = globalThis.__tanduraClient;
await client.start();
const snapshot = await host.invoke('reference_snapshot');
const genotyped = snapshot.lines.filter((line) => line.hasGenotype).map((line) => line.id);
const [a, b] = genotyped;
const pool = genotyped.slice(0, 200);
const db = await host.invoke('plugin:sql|load', { db: 'sqlite:tandura.db' });
const now = new Date().toISOString();
for (let n = 0; n < 500; n += 1) {
  await host.invoke('plugin:sql|execute', {
    db,
    query: 'INSERT INTO candidates (id, name, parent_a, parent_b, notes, tags, created_at, updated_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $7)',
    values: ['bench-' + n, 'Bench ' + n, a, b, 'note '.repeat(20), '["bench","window"]', now],
  });
}
const time = async (count, run) => {
  const samples = [];
  for (let n = 0; n < count; n += 1) {
    const start = performance.now();
    for (let k = 0; k < batch; k += 1) await run();
    samples.push((performance.now() - start) / batch);
  }
  samples.sort((x, y) => x - y);
  return { median: samples[Math.floor(count / 2)], p90: samples[Math.floor(count * 0.9)] };
};
const greet = await time(rounds.greet, () => host.invoke('greet', { name: 'bench' }));
const predict = await time(rounds.predict, () => client.predict(a, b));
const rank = await time(rounds.rank, async () => {
  const result = await client.rank({ pool }, { GY: 'maximize' }, undefined, 500);
  if (result.candidates.length !== 500) throw new Error('expected 500 pairs, got ' + result.candidates.length);
});
const select = await time(rounds.select, async () => {
  const rows = await host.invoke('plugin:sql|select', { db, query: 'SELECT * FROM candidates LIMIT 500', values: [] });
  if (rows.length !== 500) throw new Error('expected 500 rows, got ' + rows.length);
});
return { greet, predict, rank, select };
`;

const window = await openWindow(app);
try {
  const figures = await window.run(PAGE_BENCH, ROUNDS, BATCH);
  const ms = (value) => `${value.toFixed(2)} ms`;
  console.log(`bridge round trip (greet)   median ${ms(figures.greet.median)}  p90 ${ms(figures.greet.p90)}`);
  for (const [name, label] of [
    ['predict', 'predict round trip        '],
    ['rank', 'rank of a 200-line pool   '],
    ['select', '500-row select            '],
  ]) {
    const { median, p90 } = figures[name];
    const ratio = (median / figures.greet.median).toFixed(1);
    console.log(`${label}  median ${ms(median)}  p90 ${ms(p90)}  ratio to greet ${ratio}`);
  }
} finally {
  await window.close();
}
