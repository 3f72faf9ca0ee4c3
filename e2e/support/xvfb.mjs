// Starts a virtual X display with a window manager (so WM_DELETE_WINDOW closes work), and stops it.
import { spawn, execFile } from 'node:child_process';
import { setTimeout as sleep } from 'node:timers/promises';
import { promisify } from 'node:util';

const run = promisify(execFile);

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
  // Xvfb picks a free display itself and names it on descriptor 3: choosing one by looking for lock files
  // races with every other test run on the machine.
  const xvfb = spawn(
    'Xvfb',
    ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp'],
    {
      stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
    },
  );
  let number;
  try {
    number = await new Promise((resolve, reject) => {
      let text = '';
      const timer = setTimeout(() => reject(new Error('Xvfb named no display within 30 s')), 30000);
      xvfb.stdio[3].setEncoding('utf8');
      xvfb.stdio[3].on('data', (chunk) => {
        text += chunk;
        if (!text.includes('\n')) return;
        clearTimeout(timer);
        resolve(Number(text.trim()));
      });
      xvfb.once('exit', (code) => {
        clearTimeout(timer);
        reject(new Error(`Xvfb exited (${code}) before naming a display`));
      });
    });
  } catch (error) {
    await stopChild(xvfb);
    throw error;
  }
  const display = `:${number}`;
  const env = { ...process.env, DISPLAY: display };
  delete env.WAYLAND_DISPLAY;
  // openbox now and then exits at once with status 1 and not a word (even with --debug) when several displays
  // start together; it is started again rather than waited on until the deadline.
  let openbox;
  let said = '';
  let closed = false;
  let starts = 0;
  const startOpenbox = () => {
    starts += 1;
    closed = false;
    openbox = spawn('openbox', [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    openbox.stderr.setEncoding('utf8');
    openbox.stderr.on('data', (chunk) => {
      said = (said + chunk).slice(-2000);
    });
    // 'close' comes after its last words have been read, unlike 'exit'.
    openbox.once('close', () => {
      closed = true;
    });
  };
  try {
    startOpenbox();
    await waitFor(
      async () => {
        if (closed) {
          const status = openbox.exitCode ?? openbox.signalCode;
          if (starts >= 3)
            throw new Error(`openbox exited (${status}) ${starts} times on ${display}: ${said.trim()}`);
          startOpenbox();
          return false;
        }
        return run('wmctrl', ['-m'], { env, timeout: 5000 }).then(
          () => true,
          () => false,
        );
      },
      30000,
      `openbox on ${display}`,
    );
  } catch (error) {
    if (said && !error.message.includes(said.trim())) error.message += `; openbox said: ${said.trim()}`;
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
