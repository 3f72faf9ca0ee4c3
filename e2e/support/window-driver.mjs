// Drives the real window over W3C WebDriver (WebKitWebDriver, `tandura --automation`) on a virtual display:
// scripts run in the page the window shows.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { startXvfb } from './xvfb.mjs';

function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

/**
 * Opens the window of `app` with fresh configuration and data folders (and `env` added to its environment), and
 * waits until the page has its bridge and its engine client.
 * @returns {Promise<{run(script: string, ...args: unknown[]): Promise<unknown>, close(): Promise<void>}>}
 *   `run` executes `script` as an async function body in the page (its arguments in `arguments`) and
 *   resolves with what it returns; a thrown error rejects.
 */
export async function openWindow(app, { env: extra = {} } = {}) {
  const home = mkdtempSync(path.join(tmpdir(), 'tandura-window-driver-'));
  const x = await startXvfb({ width: 1920, height: 1080 });
  const port = await freePort();
  const env = {
    ...x.env,
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_STATE_HOME: path.join(home, 'state'),
    ...extra,
  };
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: 'ignore' });
  const base = `http://127.0.0.1:${port}`;
  const request = async (method, route, body) => {
    const response = await fetch(`${base}${route}`, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await response.json();
    if (!response.ok) throw new Error(`${method} ${route}: ${JSON.stringify(answer.value ?? answer)}`);
    return answer.value;
  };
  let session;
  const close = async () => {
    if (session) await request('DELETE', `/session/${session}`).catch(() => {});
    driver.kill('SIGTERM');
    await x.stop();
    rmSync(home, { recursive: true, force: true });
  };
  try {
    for (let tries = 0; ; tries += 1) {
      try {
        await request('GET', '/status');
        break;
      } catch (error) {
        if (tries > 300) throw error;
        await sleep(100);
      }
    }
    session = (
      await request('POST', '/session', {
        capabilities: {
          alwaysMatch: { 'webkitgtk:browserOptions': { binary: app, args: ['--automation'] } },
        },
      })
    ).sessionId;
    await request('POST', `/session/${session}/timeouts`, { script: 600000 });
    await request('POST', `/session/${session}/url`, { url: 'tandura://app/' });
    const run = async (script, ...args) => {
      const wrapped = `const done = arguments[arguments.length - 1];
        (async function () { ${script} }).apply(null, Array.prototype.slice.call(arguments, 0, -1))
          .then((value) => done({ value }), (error) => done({ error: String(error) + '\\n' + String(error && error.stack) }));`;
      const outcome = await request('POST', `/session/${session}/execute/async`, { script: wrapped, args });
      if (outcome.error) throw new Error(outcome.error);
      return outcome.value;
    };
    for (;;) {
      if (await run('return Boolean(window.__TANDURA_HOST__ && globalThis.__tanduraClient);')) break;
      await sleep(200);
    }
    return { run, close };
  } catch (error) {
    await close();
    throw error;
  }
}
