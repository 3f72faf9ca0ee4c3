// The real window under Xvfb and openbox: geometry, rendering, and closing through the window manager.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';
import { spawnHost, until } from './support/desktop-host.mjs';
import { appPath } from './support/serve.mjs';
import { startXvfb } from './support/xvfb.mjs';

const run = promisify(execFile);
const screen = { width: 1920, height: 1080 };

/** Every process below `root`, as {pid, name}. */
async function descendants(root) {
  const { stdout } = await run('ps', ['-e', '-o', 'pid=,ppid=,comm=']);
  const rows = stdout
    .trim()
    .split('\n')
    .map((line) => line.trim().split(/\s+/))
    .map(([pid, ppid, ...name]) => ({ pid: Number(pid), ppid: Number(ppid), name: name.join(' ') }));
  const found = [];
  const queue = [root];
  while (queue.length) {
    const parent = queue.shift();
    for (const row of rows.filter((r) => r.ppid === parent)) {
      found.push(row);
      queue.push(row.pid);
    }
  }
  return found;
}

const engineBuilt = () => existsSync(path.join(path.dirname(appPath()), 'binaries/tandura-final-v1'));
const isEngine = (c) => c.name.startsWith('tandura-final');

function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

describe('window', () => {
  let x;
  before(async () => {
    x = await startXvfb(screen);
  });
  after(async () => {
    await x?.stop();
  });

  /** Starts the app on `home` (a fresh one when absent; removed by cleanup unless given). */
  async function launch(given) {
    const home = given ?? mkdtempSync(path.join(tmpdir(), 'tandura-window-'));
    const host = spawnHost(home, x.env, [], { stdout: 'ignore' });
    const { child, exited } = host;
    const xdo = (...args) => run('xdotool', args, { env: x.env }).then(({ stdout }) => stdout.trim());
    const id = await until(
      async () => (await xdo('search', '--onlyvisible', '--name', '^Tandura$')).split('\n')[0],
      60000,
      'the Tandura window',
    );
    const geometry = async () =>
      Object.fromEntries(
        (await xdo('getwindowgeometry', '--shell', id))
          .split('\n')
          .map((line) => line.split('='))
          .map(([k, v]) => [k, Number(v)]),
      );
    const colours = async () =>
      Number((await run('import', ['-window', id, '-format', '%k', 'info:'], { env: x.env })).stdout.trim());
    const cleanup = async () => {
      await host.stop();
      if (!given) rmSync(home, { recursive: true, force: true });
    };
    const hostLog = () => readFileSync(path.join(home, 'state', 'tandura', 'logs', 'host.log'), 'utf8');
    return { child, id, xdo, geometry, colours, exited, hostLog, stderr: host.stderr, cleanup, home };
  }

  test('opens centred at 1280×800, renders the interface, keeps its minimum size and closes through the window manager', async () => {
    const app = await launch();
    try {
      const opened = await app.geometry();
      assert.equal(opened.WIDTH, 1280);
      assert.equal(opened.HEIGHT, 800);
      assert.ok(
        Math.abs(opened.X + opened.WIDTH / 2 - screen.width / 2) <= 40,
        `centred across: ${opened.X}`,
      );
      assert.ok(
        Math.abs(opened.Y + opened.HEIGHT / 2 - screen.height / 2) <= 40,
        `centred down: ${opened.Y}`,
      );

      // A blank or error page has a handful of colours; the rendered interface has many.
      await until(async () => (await app.colours()) > 16, 60000, 'the interface to render');

      // The window manager holds the window at its minimum: the size changes, to no less than that.
      await app.xdo('windowsize', app.id, '600', '400');
      const shrunk = await until(
        async () => {
          const now = await app.geometry();
          return (now.WIDTH !== opened.WIDTH || now.HEIGHT !== opened.HEIGHT) && now;
        },
        20000,
        'the window manager to resize the window',
      );
      assert.ok(shrunk.WIDTH >= 1024 && shrunk.HEIGHT >= 640, `kept ${shrunk.WIDTH}×${shrunk.HEIGHT}`);

      // With the engine built, the interface starts it while booting; it must not outlive the window.
      const children = engineBuilt()
        ? await until(
            async () => {
              const found = await descendants(app.child.pid);
              return found.some(isEngine) && found;
            },
            60000,
            'the engine to start',
          )
        : await descendants(app.child.pid);
      await run('wmctrl', ['-c', 'Tandura'], { env: x.env });
      const ended = await Promise.race([app.exited, sleep(20000).then(() => 'still open')]);
      assert.deepEqual(ended, { code: 0, signal: null });
      // The host reaps its children before it exits.
      const engines = children.filter(isEngine);
      for (const engine of engines)
        assert.equal(alive(engine.pid), false, 'the engine ended with the window');
    } finally {
      await app.cleanup();
    }
  });

  test('keeps its size and place across a restart, fitted onto the screen when the kept ones no longer fit', async () => {
    const home = mkdtempSync(path.join(tmpdir(), 'tandura-window-'));
    const closeAndWait = async (app) => {
      await run('wmctrl', ['-c', 'Tandura'], { env: x.env });
      assert.deepEqual(await Promise.race([app.exited, sleep(20000).then(() => 'still open')]), {
        code: 0,
        signal: null,
      });
    };
    try {
      const first = await launch(home);
      let left;
      try {
        await until(async () => (await first.colours()) > 16, 60000, 'the interface to render');
        await first.xdo('windowsize', first.id, '1400', '900');
        await first.xdo('windowmove', first.id, '120', '70');
        left = await until(
          async () => {
            const now = await first.geometry();
            return now.WIDTH === 1400 && now.HEIGHT === 900 && now.X < 400 && now;
          },
          20000,
          'the window manager to move and resize the window',
        );
        await closeAndWait(first);
      } finally {
        await first.cleanup();
      }

      const second = await launch(home);
      try {
        const opened = await second.geometry();
        assert.deepEqual(
          [opened.X, opened.Y, opened.WIDTH, opened.HEIGHT],
          [left.X, left.Y, left.WIDTH, left.HEIGHT],
        );
        await closeAndWait(second);
      } finally {
        await second.cleanup();
      }

      // What the window manager's title bar and borders add is kept beside the size.
      const kept = path.join(home, 'config', 'com.tandura.desktop', 'window-geometry');
      const [, , , , frameWidth, frameHeight] = readFileSync(kept, 'utf8').trim().split(' ').map(Number);
      assert.ok(frameHeight > 0 && frameWidth >= 0, readFileSync(kept, 'utf8'));

      // Kept on a larger screen, far off this one: the window opens on it, no larger than it.
      writeFileSync(kept, `3000 2000 2560 1600 ${frameWidth} ${frameHeight}\n`);
      const third = await launch(home);
      try {
        const opened = await third.geometry();
        assert.ok(opened.WIDTH <= screen.width && opened.HEIGHT <= screen.height, JSON.stringify(opened));
        assert.ok(opened.WIDTH >= 1024 && opened.HEIGHT >= 640, JSON.stringify(opened));
        // The kept size is the page's, without the title bar the window manager adds: the title bar is on
        // the screen, where the window can be taken and moved.
        assert.ok(opened.X >= 0 && opened.X + opened.WIDTH <= screen.width, JSON.stringify(opened));
        assert.ok(opened.Y >= 0 && opened.Y < screen.height / 2, JSON.stringify(opened));
        // The content leaves room for the title bar and borders, so the whole frame fits the screen.
        assert.ok(opened.HEIGHT + frameHeight <= screen.height, JSON.stringify(opened));
        assert.ok(opened.WIDTH + frameWidth <= screen.width, JSON.stringify(opened));
      } finally {
        await third.cleanup();
      }
    } finally {
      rmSync(home, { recursive: true, force: true });
    }
  });

  test('a web process that dies is logged and its page loaded again, after a pause when it dies again soon', async () => {
    const app = await launch();
    const webProcesses = async () =>
      (await descendants(app.child.pid)).filter((c) => c.name.startsWith('WebKitWebProces'));
    const logged = (pattern, what) => until(async () => pattern.test(app.hostLog()), 60000, what);
    // A web process other than those already seen, once one is running.
    const anotherWebProcess = (seen) =>
      until(
        async () => (await webProcesses()).find((web) => !seen.includes(web.pid)),
        60000,
        'a new web process',
      );
    try {
      await until(async () => (await app.colours()) > 16, 60000, 'the interface to render');
      const first = await anotherWebProcess([]);
      process.kill(first.pid, 'SIGKILL');
      await logged(/WARN window: the page's web process crashed; loading the page again/, 'the crash logged');
      await logged(/window: the page was loaded again after its web process ended/, 'the page loaded again');
      const second = await anotherWebProcess([first.pid]);
      await until(async () => (await app.colours()) > 16, 60000, 'the interface to render again');

      // Dying again at once: loaded again all the same, only not straight away.
      process.kill(second.pid, 'SIGKILL');
      await logged(
        /window: the page's web process crashed again soon after being loaded; loading the page again in \d+ s/,
        'the second crash logged',
      );
      await logged(
        /window: loading the page again\n[^]*window: the page was loaded again[^]*$/,
        'the pause over',
      );
      await anotherWebProcess([first.pid, second.pid]);
      await until(async () => (await app.colours()) > 16, 60000, 'the interface to render after the pause');
      assert.equal(app.child.exitCode, null, 'the window stayed open throughout');
    } finally {
      await app.cleanup();
    }
  });

  test('a page that never answers the close request cannot keep the window open', async () => {
    const app = await launch();
    let frozen = [];
    try {
      await until(async () => (await app.colours()) > 16, 60000, 'the interface to render');
      // The interface asks for close requests before it boots, and starts the engine while booting; the host
      // answers calls in order, so a running engine means the close listener is in place.
      if (engineBuilt()) {
        await until(
          async () => (await descendants(app.child.pid)).some(isEngine),
          60000,
          'the engine to start',
        );
      }
      frozen = (await descendants(app.child.pid)).filter((c) => c.name.startsWith('WebKitWebProces'));
      assert.ok(frozen.length > 0, 'found the web process');
      for (const web of frozen) process.kill(web.pid, 'SIGSTOP');

      await run('wmctrl', ['-c', 'Tandura'], { env: x.env });
      const ended = await Promise.race([app.exited, sleep(30000).then(() => 'still open')]);
      assert.deepEqual(ended, { code: 0, signal: null });
      assert.match(app.stderr(), /did not finish closing in time/);
    } finally {
      for (const web of frozen) {
        if (alive(web.pid)) process.kill(web.pid, 'SIGKILL');
      }
      await app.cleanup();
    }
  });
});
