// The engine link and the SQL bridge in the real window (WebKitGTK under Xvfb, driven over WebDriver),
// timed page to page: a `predict` round trip through EngineClient and a 500-row `select`, each against
// the bridge's own round trip (`greet`) measured the same way.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { startXvfb } from '../../e2e/support/xvfb.mjs';

const buildDir = process.argv[2] ?? 'build';
const app = process.env.TANDURA_APP ?? path.resolve(buildDir, 'app/tandura');
// Batches of calls, each timed whole: the page's clock is coarsened to a millisecond.
const ROUNDS = { greet: 40, predict: 30, select: 12 };
const BATCH = 10;

function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function webdriver(base, method, route, body) {
  const response = await fetch(`${base}${route}`, {
    method,
    headers: { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = await response.json();
  if (!response.ok) throw new Error(`${method} ${route}: ${JSON.stringify(answer.value ?? answer)}`);
  return answer.value;
}

// Runs in the page: `arguments` holds the rounds and WebDriver's callback.
const PAGE_BENCH = `
const [rounds, batch, done] = arguments;
(async () => {
  const host = window.__TANDURA_HOST__;
  const client = globalThis.__tanduraClient;
  await client.start();
  const snapshot = await host.invoke('reference_snapshot');
  const [a, b] = snapshot.lines.filter((line) => line.hasGenotype).map((line) => line.id);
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
  const select = await time(rounds.select, async () => {
    const rows = await host.invoke('plugin:sql|select', { db, query: 'SELECT * FROM candidates LIMIT 500', values: [] });
    if (rows.length !== 500) throw new Error('expected 500 rows, got ' + rows.length);
  });
  return { greet, predict, select };
})().then(done, (error) => done({ error: String(error && error.stack ? error.stack : error) }));
`;

const home = mkdtempSync(path.join(tmpdir(), 'tandura-bench-window-'));
const x = await startXvfb({ width: 1920, height: 1080 });
const port = await freePort();
const env = { ...x.env, XDG_CONFIG_HOME: path.join(home, 'config'), XDG_DATA_HOME: path.join(home, 'data') };
const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: 'ignore' });
const base = `http://127.0.0.1:${port}`;
let session;
try {
  for (let tries = 0; ; tries += 1) {
    try {
      await webdriver(base, 'GET', '/status');
      break;
    } catch (error) {
      if (tries > 100) throw error;
      await sleep(100);
    }
  }
  session = await webdriver(base, 'POST', '/session', {
    capabilities: {
      alwaysMatch: { 'webkitgtk:browserOptions': { binary: app, args: ['--automation'] } },
    },
  });
  const id = session.sessionId;
  await webdriver(base, 'POST', `/session/${id}/timeouts`, { script: 600000 });
  await webdriver(base, 'POST', `/session/${id}/url`, { url: 'tandura://app/' });
  for (;;) {
    const ready = await webdriver(base, 'POST', `/session/${id}/execute/sync`, {
      script: 'return Boolean(window.__TANDURA_HOST__ && globalThis.__tanduraClient);',
      args: [],
    });
    if (ready) break;
    await sleep(200);
  }
  const figures = await webdriver(base, 'POST', `/session/${id}/execute/async`, {
    script: PAGE_BENCH,
    args: [ROUNDS, BATCH],
  });
  if (figures.error) throw new Error(figures.error);
  const ms = (value) => `${value.toFixed(2)} ms`;
  console.log(`bridge round trip (greet)   median ${ms(figures.greet.median)}  p90 ${ms(figures.greet.p90)}`);
  for (const name of ['predict', 'select']) {
    const { median, p90 } = figures[name];
    const label = name === 'predict' ? 'predict round trip        ' : '500-row select            ';
    console.log(
      `${label}  median ${ms(median)}  p90 ${ms(p90)}  ratio to greet ${(median / figures.greet.median).toFixed(1)}`,
    );
  }
} finally {
  if (session) await webdriver(base, 'DELETE', `/session/${session.sessionId}`).catch(() => {});
  driver.kill('SIGTERM');
  await x.stop();
  rmSync(home, { recursive: true, force: true });
}
