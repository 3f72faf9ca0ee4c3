// Starts a virtual X display with a window manager (so WM_DELETE_WINDOW closes work), and stops it.
import { spawn, execFile } from 'node:child_process';
import { existsSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { promisify } from 'node:util';

const run = promisify(execFile);

function freeDisplay() {
  for (let n = 90; n < 190; n += 1) {
    if (!existsSync(`/tmp/.X11-unix/X${n}`) && !existsSync(`/tmp/.X${n}-lock`)) return n;
  }
  throw new Error('no free X display number');
}

async function waitFor(check, timeoutMs, what) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (await check()) return;
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what}`);
}

function stopChild(child, timeoutMs = 3000) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    const timer = setTimeout(() => child.kill('SIGKILL'), timeoutMs);
    child.once('exit', () => {
      clearTimeout(timer);
      resolve();
    });
    child.kill('SIGTERM');
  });
}

/**
 * Starts Xvfb on a free display and openbox on it.
 * @returns {Promise<{display: string, env: NodeJS.ProcessEnv, stop(): Promise<void>}>}
 */
export async function startXvfb({ width = 1920, height = 1080 } = {}) {
  const number = freeDisplay();
  const display = `:${number}`;
  const xvfb = spawn('Xvfb', [display, '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp'], {
    stdio: 'ignore',
  });
  const env = { ...process.env, DISPLAY: display };
  delete env.WAYLAND_DISPLAY;
  let openbox;
  try {
    await waitFor(() => existsSync(`/tmp/.X11-unix/X${number}`), 30000, `Xvfb on ${display}`);
    openbox = spawn('openbox', [], { env, stdio: 'ignore' });
    await waitFor(
      () =>
        run('wmctrl', ['-m'], { env }).then(
          () => true,
          () => false,
        ),
      30000,
      'openbox',
    );
  } catch (error) {
    await stopChild(openbox);
    await stopChild(xvfb);
    throw error;
  }
  return {
    display,
    env,
    async stop() {
      await stopChild(openbox);
      await stopChild(xvfb);
    },
  };
}
