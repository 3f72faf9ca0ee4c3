// The command bridge through serve mode: what it refuses, how it answers, and the page's view of it.
/* global window */
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { openBrowser } from './support/browser.mjs';
import { appPath, startServe } from './support/serve.mjs';

const engine = path.join(path.dirname(appPath()), 'binaries/tandura-final-v1');

function rejection(promise) {
  return promise.then(
    (value) => assert.fail(`expected a refusal, got ${JSON.stringify(value)}`),
    (error) => error,
  );
}

describe('bridge in serve mode', () => {
  let host;
  before(async () => {
    host = await startServe();
  });
  after(async () => {
    await host?.stop();
  });

  test('commands outside the capability set are refused and never run', async () => {
    for (const [cmd, args] of [
      ['plugin:shell|execute', { program: 'sh', args: ['-c', 'touch /tmp/tandura-must-not-exist'] }],
      ['plugin:shell|open', { path: 'https://example.org' }],
      ['plugin:window|set_size', { label: 'main', value: { Logical: { width: 10, height: 10 } } }],
      ['plugin:window|set_title', { label: 'main', value: 'x' }],
      ['plugin:window|close', { label: 'main' }],
      ['plugin:fs|read_text_file', { path: '/etc/passwd' }],
    ]) {
      const error = await rejection(host.invoke(cmd, args));
      assert.equal(typeof error, 'string');
      assert.match(error, /not allowed/, cmd);
    }
    assert.equal(existsSync('/tmp/tandura-must-not-exist'), false);
  });

  test('unknown commands, bad arguments and malformed messages each get their own error', async () => {
    assert.match(await rejection(host.invoke('no_such_command')), /command no_such_command not found/);
    assert.match(await rejection(host.invoke('greet', {})), /invalid args `name` for command `greet`/);
    assert.match(await rejection(host.invoke('greet', { name: 42 })), /invalid args `name`/);
    // A facility command without a handler here has no grant either.
    assert.match(await rejection(host.invoke('plugin:tray|new')), /plugin:tray\|new not allowed/);
    for (const [body, pattern] of [
      ['not json', /not JSON/],
      ['{}', /names no command/],
      ['[1]', /not a JSON object/],
    ]) {
      const response = await host.post(body);
      assert.equal(response.status, 200);
      const answer = await response.json();
      assert.equal(answer.ok, false);
      assert.match(answer.error, pattern);
    }
    const sentence = await host.invoke('greet', { name: 'Nguyễn "Ana"' });
    assert.match(sentence, /Nguyễn "Ana"/);
  });

  test('spawn starts nothing but the engine sidecar, and only without arguments', async () => {
    const onEvent = '__CHANNEL__:1';
    const program = 'binaries/tandura-final-v1';
    assert.match(
      await rejection(
        host.invoke('plugin:shell|spawn', {
          program: '/bin/sh',
          args: [],
          options: { sidecar: true },
          onEvent,
        }),
      ),
      /program not allowed on the configured shell scope: \/bin\/sh/,
    );
    assert.match(
      await rejection(host.invoke('plugin:shell|spawn', { program, args: [], options: {}, onEvent })),
      /sidecar/,
    );
    await rejection(
      host.invoke('plugin:shell|spawn', { program, args: ['--help'], options: { sidecar: true }, onEvent }),
    );
  });

  test('the engine sidecar runs with its output delivered in order on the page channel', async (t) => {
    if (!existsSync(engine)) return t.skip('engine not built');
    const messages = [];
    const stream = await host.subscribe((m) => messages.push(m));
    const pid = await host.invoke('plugin:shell|spawn', {
      program: 'binaries/tandura-final-v1',
      args: [],
      options: { sidecar: true },
      onEvent: '__CHANNEL__:77',
    });
    assert.equal(typeof pid, 'number');
    const request = { protocol_version: '1.0.0', request_id: 'tandura-1', operation: 'metadata' };
    // The request line travels raw after the call's header line, as the page sends it.
    const header = JSON.stringify({ cmd: 'plugin:shell|stdin_write', args: { pid }, body: 'buffer' });
    const written = await host.post(`${header}\n${JSON.stringify(request)}\n`);
    assert.deepEqual(await written.json(), { ok: true, result: null });
    const deadline = Date.now() + 60000;
    while (!messages.some((m) => m.event === 'Stdout') && Date.now() < deadline) {
      await new Promise((r) => setTimeout(r, 50));
    }
    await host.invoke('plugin:shell|kill', { cmd: 'killChild', pid });
    while (!messages.some((m) => m.event === 'Terminated') && Date.now() < deadline) {
      await new Promise((r) => setTimeout(r, 50));
    }
    stream.close();
    const ours = messages.filter((m) => m.channel === 77);
    const stdout = ours.find((m) => m.event === 'Stdout');
    assert.ok(stdout, 'a Stdout line');
    assert.equal(JSON.parse(stdout.payload).request_id, 'tandura-1');
    assert.equal(ours.at(-1).event, 'Terminated');
  });

  test('the opener refuses file URLs', async () => {
    assert.match(
      await rejection(host.invoke('plugin:opener|open_url', { url: 'file:///etc/passwd' })),
      /not allowed/,
    );
  });

  test('a 12 MB call is carried whole', async () => {
    const name = 'x'.repeat(12 * 1024 * 1024);
    const sentence = await host.invoke('greet', { name });
    assert.ok(sentence.includes(name));
  });

  test('events emitted before the page subscribes are delivered in order once it does', async () => {
    await host.invoke('plugin:event|listen', { event: 'tandura-test', handler: '__CHANNEL__:5' });
    for (const n of [1, 2, 3]) await host.invoke('plugin:event|emit', { event: 'tandura-test', payload: n });
    const seen = [];
    const stream = await host.subscribe((m) => {
      if (m.channel === 5) seen.push(m.payload);
    });
    const deadline = Date.now() + 10000;
    while (seen.length < 3 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 20));
    stream.close();
    assert.deepEqual(seen, [1, 2, 3]);
  });

  test('a missing or wrong token, a foreign origin and a foreign host are refused', async () => {
    const body = JSON.stringify({ cmd: 'greet', args: { name: 'x' } });
    assert.equal((await host.post(body, {})).status, 401);
    assert.equal((await host.post(body, { Authorization: 'Bearer wrong' })).status, 401);
    assert.equal((await host.post(body, { Authorization: host.token })).status, 401);
    assert.equal((await fetch(`${host.origin}/ipc/events?token=wrong`)).status, 401);
    const foreign = await host.post(body, {
      Authorization: `Bearer ${host.token}`,
      Origin: 'http://evil.example',
    });
    assert.equal(foreign.status, 403);
    const same = await host.post(body, { Authorization: `Bearer ${host.token}`, Origin: host.origin });
    assert.equal(same.status, 200);
    const status = await new Promise((resolve, reject) => {
      const { port } = new URL(host.origin);
      http
        .get({ host: '127.0.0.1', port, path: '/', headers: { Host: `evil.example:${port}` } }, (res) => {
          res.resume();
          resolve(res.statusCode);
        })
        .on('error', reject);
    });
    assert.equal(status, 403);
  });

  test('the page has the bridge before its own scripts and reaches the host with it', async () => {
    const browser = await openBrowser();
    try {
      const { page } = browser;
      await page.goto(host.url);
      await page.waitForFunction(() => window.__TANDURA_HOST__ !== undefined);
      const result = await page.evaluate(async () => {
        const bridge = window.__TANDURA_HOST__;
        const greeting = await bridge.invoke('greet', { name: 'Ana' });
        const refused = await bridge.invoke('plugin:shell|execute', {}).catch((e) => e);
        const received = [];
        const handler = bridge.channel((m) => received.push(m));
        await bridge.invoke('plugin:event|listen', { event: 'page-test', handler });
        await bridge.invoke('plugin:event|emit', { event: 'page-test', payload: 'hello' });
        const deadline = Date.now() + 10000;
        while (received.length === 0 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 20));
        return { greeting, refused, received, frozen: Object.isFrozen(bridge) };
      });
      assert.match(result.greeting, /Ana/);
      assert.equal(typeof result.refused, 'string');
      assert.match(result.refused, /not allowed/);
      assert.equal(result.received.length, 1);
      assert.equal(result.received[0].event, 'page-test');
      assert.equal(result.received[0].payload, 'hello');
      assert.equal(result.frozen, true);
      // A reload keeps the bridge (the token outlives the fragment) and serves routes from index.html.
      await page.goto(`${host.origin}/cross-lab`);
      await page.waitForFunction(() => window.__TANDURA_HOST__ !== undefined);
    } finally {
      await browser.close();
    }
  });
});

test('plugin:window|destroy ends serve mode cleanly', async () => {
  const host = await startServe();
  try {
    assert.equal(await host.invoke('plugin:window|destroy', { label: 'main' }), null);
    const { code } = await Promise.race([
      new Promise((resolve) => host.process.once('exit', (c) => resolve({ code: c }))),
      new Promise((_, reject) => setTimeout(() => reject(new Error('still running')), 15000)),
    ]);
    assert.equal(code, 0);
  } finally {
    await host.stop();
  }
});

test('SIGTERM ends serve mode cleanly and takes the engine with it', async (t) => {
  if (!existsSync(engine)) return t.skip('engine not built');
  const host = await startServe();
  let pid;
  try {
    pid = await host.invoke('plugin:shell|spawn', {
      program: 'binaries/tandura-final-v1',
      args: [],
      options: { sidecar: true },
      onEvent: '__CHANNEL__:1',
    });
  } finally {
    const { code, signal } = await host.stop();
    assert.deepEqual({ code, signal }, { code: 0, signal: null });
  }
  // The host reaps its engine before it exits: not even a zombie is left behind.
  assert.throws(() => process.kill(pid, 0), /ESRCH/);
});
