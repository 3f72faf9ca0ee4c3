// The desktop host started as a plain process on folders of the test's own (for window and start-up suites
// that watch it from outside), and polling for what a window manager or a process list will only show later.
import { spawn } from 'node:child_process';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { appPath } from './serve.mjs';

/** The first truthy value of `check` (errors count as not yet), polled until `timeoutMs` has passed. */
export async function until(check, timeoutMs, what) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check().catch(() => undefined);
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(200);
  }
}

/**
 * A host on `home`'s configuration, data and state folders, with `env` (the display's) and `args`.
 * `exited` resolves with {code, signal}; `stop` kills it if it still runs and waits for its end.
 */
export function spawnHost(home, env, args = [], { stdout = 'pipe' } = {}) {
  const child = spawn(appPath(), args, {
    env: {
      ...env,
      XDG_CONFIG_HOME: path.join(home, 'config'),
      XDG_DATA_HOME: path.join(home, 'data'),
      XDG_STATE_HOME: path.join(home, 'state'),
    },
    stdio: ['ignore', stdout, 'pipe'],
  });
  let stderr = '';
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', (chunk) => {
    stderr += chunk;
  });
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  const stop = async () => {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
    await exited;
  };
  return { child, exited, stderr: () => stderr, stop };
}
