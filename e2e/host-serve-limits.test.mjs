// Serve mode against hostile or careless clients: deep input, endless bodies, abandoned connections,
// events nobody reads, and the descriptor limit. The host must keep answering, with flat memory and descriptors.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync } from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import path from 'node:path';
import { once } from 'node:events';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';
import { descriptorCount, eventually, memory } from './support/process-stats.mjs';
import { rawRequest } from './support/raw-http.mjs';
import { appPath, startServe } from './support/serve.mjs';

const run = promisify(execFile);
const MiB = 1024 * 1024;

const nested = (depth) => '['.repeat(depth) + ']'.repeat(depth);

describe('serve mode under hostile input', () => {
  let host;
  let port;
  before(async () => {
    host = await startServe();
    port = Number(new URL(host.origin).port);
  });
  after(async () => {
    await host?.stop();
  });

  test('arguments nested without end are refused with a clear error, and the host keeps answering', async () => {
    await host.invoke('plugin:event|listen', { event: 'deep', handler: '__CHANNEL__:9' });
    const deep = nested(100000);
    for (const body of [
      `{"cmd":"plugin:sql|execute","args":{"db":"sqlite:tandura.db","query":"select $1","values":[${deep}]}}`,
      `{"cmd":"plugin:event|emit","args":{"event":"deep","payload":${deep}}}`,
      `{"cmd":"plugin:path|join","args":{"paths":${deep}}}`,
    ]) {
      const response = await host.post(body);
      assert.equal(response.status, 200);
      assert.deepEqual(await response.json(), {
        ok: false,
        error: 'bridge message refused: nested deeper than 64 levels',
      });
    }
    assert.match(await host.invoke('greet', { name: 'still here' }), /still here/);
  });

  test('a refused request is answered and closed before its body is read, whatever its size', async () => {
    const before = memory(host.process.pid);
    const auth = `Authorization: Bearer ${host.token}`;
    const cases = [
      { head: 'POST / HTTP/1.1', status: 405, chunked: true },
      { head: 'POST /ipc/invoke HTTP/1.1', status: 401, chunked: true },
      { head: `POST /ipc/events?token=${host.token} HTTP/1.1`, status: 405, chunked: true },
      { head: 'GET / HTTP/1.1\r\nContent-Length: 1000000000', status: 413 },
      { head: `POST /ipc/invoke HTTP/1.1\r\n${auth}\r\nContent-Length: 1000000000`, status: 413 },
      // A valid call streamed past the limit is cut off once the limit is passed.
      { head: `POST /ipc/invoke HTTP/1.1\r\n${auth}`, status: 413, chunked: true, within: 96 * MiB },
    ];
    for (const { head, status, chunked = false, within = 32 * MiB } of cases) {
      const framing = chunked ? 'Transfer-Encoding: chunked' : '';
      const request = [head, `Host: 127.0.0.1:${port}`, framing].filter(Boolean).join('\r\n');
      const answer = await rawRequest(port, request, { bodyBytes: 512 * MiB, chunked });
      assert.equal(answer.status, status, `${head}: ${answer.answer.slice(0, 80)}`);
      assert.match(answer.answer, /\r\nConnection: close\r\n/i);
      assert.ok(answer.sent < within, `${head}: the host took ${answer.sent / MiB} MiB before closing`);
    }
    // A call may be up to 64 MiB, gathered in a growing buffer: the peak stays within a few times that,
    // far below the 512 MiB offered.
    const grown = memory(host.process.pid).peak - before.peak;
    assert.ok(grown < 200, `peak memory grew by ${grown.toFixed(0)} MiB`);
    assert.match(await host.invoke('greet', { name: 'after' }), /after/);
  });

  test('one Host header, and only the served one, is accepted', async () => {
    const request = (hosts) =>
      rawRequest(port, ['GET / HTTP/1.1', ...hosts.map((h) => `Host: ${h}`)].join('\r\n'));
    assert.equal((await request([`127.0.0.1:${port}`])).status, 200);
    assert.equal((await request([`127.0.0.1:${port}`, `127.0.0.1:${port}`])).status, 400);
    assert.equal((await request([`127.0.0.1:${port}`, 'evil.example'])).status, 400);
    assert.equal((await request(['evil.example'])).status, 403);
  });

  test('connections the client drops leave no descriptor behind', async () => {
    const pid = host.process.pid;
    const baseline = descriptorCount(pid);
    // Kept-alive connections closed by the client leaked one descriptor each in libsoup 3.2.
    for (let i = 0; i < 200; i += 1) {
      const agent = new http.Agent({ keepAlive: true });
      await new Promise((resolve, reject) => {
        const request = http.request(
          {
            host: '127.0.0.1',
            port,
            path: '/ipc/invoke',
            method: 'POST',
            agent,
            headers: { Authorization: `Bearer ${host.token}` },
          },
          (response) => response.resume().on('end', resolve),
        );
        request.on('error', reject);
        request.end(JSON.stringify({ cmd: 'greet', args: { name: 'x' } }));
      });
      agent.destroy();
    }
    // Event streams the page abandons.
    const streams = await Promise.all(Array.from({ length: 30 }, () => host.subscribe(() => {})));
    for (const stream of streams) stream.close();
    await eventually(() => descriptorCount(pid) <= baseline + 2, 10000, 'the descriptors to be released');
  });

  test('events held for a page that has not subscribed are bounded by size, the newest kept', async () => {
    await host.invoke('plugin:event|listen', { event: 'bulk', handler: '__CHANNEL__:31' });
    const big = 'x'.repeat(8 * MiB);
    for (let n = 0; n < 12; n += 1) {
      await host.invoke('plugin:event|emit', { event: 'bulk', payload: `${n}:${big}` });
    }
    await host.invoke('plugin:event|emit', { event: 'bulk', payload: 'end' });
    const seen = [];
    let ended;
    const done = new Promise((resolve) => {
      ended = resolve;
    });
    const stream = await host.subscribe((message) => {
      if (message.channel !== 31) return;
      if (message.payload === 'end') ended();
      else seen.push(Number(message.payload.split(':')[0]));
    });
    await done;
    stream.close();
    assert.ok(seen.length >= 1 && seen.length <= 8, `held ${seen.length} of 12 frames of 8 MiB`);
    assert.deepEqual(
      seen,
      Array.from({ length: seen.length }, (_, i) => 12 - seen.length + i),
    );
  });

  test('a deep listen backlog, so a burst of clients is queued rather than reset', async () => {
    const { stdout } = await run('ss', ['-ltnH', `sport = :${port}`]);
    const backlog = Number(stdout.trim().split(/\s+/)[2]);
    assert.ok(backlog >= 512, `backlog ${backlog}`);
  });
});

test('at the descriptor limit serve mode says so, and answers again once descriptors are free', async () => {
  const host = await startServe({ launcher: ['prlimit', '--nofile=64:64', '--'] });
  const port = Number(new URL(host.origin).port);
  const idle = [];
  try {
    // Connections that never send a request hold a descriptor each until the host runs out.
    for (let i = 0; i < 80; i += 1) {
      const socket = net.connect(port, '127.0.0.1');
      await new Promise((resolve) => socket.once('connect', resolve));
      idle.push(socket);
    }
    await eventually(() => /no file descriptor is free/.test(host.stderr()), 10000, 'the host to say so');
    for (const socket of idle) socket.destroy();
    assert.match(await host.invoke('greet', { name: 'again' }), /again/);
  } finally {
    for (const socket of idle) socket.destroy();
    await host.stop();
  }
});

test('a connection that sends no whole request head in time is closed; calls and event streams are not cut', async () => {
  const host = await startServe({ args: ['--header-timeout', '1'] });
  const port = Number(new URL(host.origin).port);
  const pid = host.process.pid;
  const baseline = descriptorCount(pid);
  const sockets = [];
  const connect = async () => {
    const socket = net.connect(port, '127.0.0.1');
    sockets.push(socket);
    socket.setEncoding('latin1');
    socket.on('error', () => {});
    let answer = '';
    socket.on('data', (chunk) => {
      answer += chunk;
    });
    const closed = once(socket, 'close').then(() => answer);
    await once(socket, 'connect');
    return { socket, closed };
  };
  let drip;
  try {
    await host.invoke('plugin:event|listen', { event: 'late', handler: '__CHANNEL__:5' });
    let heard;
    const late = new Promise((resolve) => {
      heard = resolve;
    });
    const stream = await host.subscribe((message) => {
      if (message.channel === 5) heard(message.payload);
    });

    // A call whose head is in at once and whose body comes only after the others have timed out.
    const call = JSON.stringify({ cmd: 'greet', args: { name: 'late' } });
    const slow = await connect();
    slow.socket.write(
      [
        'POST /ipc/invoke HTTP/1.1',
        `Host: 127.0.0.1:${port}`,
        `Authorization: Bearer ${host.token}`,
        `Content-Length: ${Buffer.byteLength(call)}`,
        '',
        '',
      ].join('\r\n'),
    );
    // Accepted after the call's connection, so each closes only once the call has outlived the timeout.
    const idle = await connect();
    const trickling = await connect();
    trickling.socket.write('GET / HTTP/1.1\r\n');
    drip = setInterval(() => trickling.socket.write('X-Drip: 1\r\n'), 100);
    assert.deepEqual(await Promise.all([idle.closed, trickling.closed]), ['', ''], 'closed unanswered');
    clearInterval(drip);

    slow.socket.end(call);
    const answer = await slow.closed;
    assert.match(answer, /^HTTP\/1\.1 200/);
    assert.match(answer, /late/);
    await host.invoke('plugin:event|emit', { event: 'late', payload: 'still open' });
    assert.equal(await late, 'still open');
    stream.close();
    await eventually(() => descriptorCount(pid) <= baseline + 1, 10000, 'the descriptors to be released');
  } finally {
    clearInterval(drip);
    for (const socket of sockets) socket.destroy();
    await host.stop();
  }
});

test('a page runs at most one engine and its replacement', async (t) => {
  if (!existsSync(path.join(path.dirname(appPath()), 'binaries/tandura-final-v1')))
    return t.skip('engine not built');
  const host = await startServe();
  try {
    const spawn = async (page) => {
      const response = await host.post(
        JSON.stringify({
          cmd: 'plugin:shell|spawn',
          args: {
            program: 'binaries/tandura-final-v1',
            args: [],
            options: { sidecar: true },
            onEvent: '__CHANNEL__:1',
          },
        }),
        { Authorization: `Bearer ${host.token}`, 'X-Tandura-Page': String(page) },
      );
      return response.json();
    };
    assert.equal((await spawn(7)).ok, true);
    assert.equal((await spawn(7)).ok, true);
    assert.match((await spawn(7)).error, /too many engine processes for this page/);
    assert.equal((await spawn(8)).ok, true, 'another page has its own room');
  } finally {
    await host.stop();
  }
});
