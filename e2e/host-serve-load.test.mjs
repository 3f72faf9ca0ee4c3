// A bounded load on serve mode over loopback: many clients calling at once while a page listens to events.
// The host must answer every call, and its memory and descriptors must come back to where they were.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { descriptorCount, eventually, memory } from './support/process-stats.mjs';
import { startServe } from './support/serve.mjs';

const DURATION_MS = 5000;
const CLIENTS = 32;

test('serve mode keeps answering under load with flat memory and descriptors', async () => {
  const host = await startServe();
  const pid = host.process.pid;
  try {
    let events = 0;
    const stream = await host.subscribe(() => {
      events += 1;
    });
    await host.invoke('plugin:event|listen', { event: 'load', handler: '__CHANNEL__:3' });
    const calls = [
      () => host.invoke('greet', { name: 'load' }),
      () => host.invoke('plugin:path|join', { paths: ['a', 'b', 'c'] }),
      () => host.invoke('plugin:event|emit', { event: 'load', payload: { n: 1, text: 'x'.repeat(1000) } }),
      () => host.invoke('plugin:app|version'),
    ];
    const drive = async (until) => {
      let answered = 0;
      for (let n = 0; Date.now() < until; n += 1) {
        await calls[n % calls.length]();
        answered += 1;
      }
      return answered;
    };
    const load = (ms) => {
      const until = Date.now() + ms;
      return Promise.all(Array.from({ length: CLIENTS }, () => drive(until)));
    };

    await load(1000); // warm-up: allocator pools and libsoup's caches settle
    const start = { fds: descriptorCount(pid), ...memory(pid) };
    const samples = [];
    const sampler = setInterval(() => samples.push({ fds: descriptorCount(pid), ...memory(pid) }), 250);
    const answered = (await load(DURATION_MS)).reduce((a, b) => a + b, 0);
    clearInterval(sampler);
    const settledFds = await eventually(
      () => {
        const fds = descriptorCount(pid);
        return fds <= start.fds + 2 && fds;
      },
      10000,
      'the descriptors to settle',
    );
    const end = memory(pid);
    stream.close();

    const figures = {
      callsPerSecond: Math.round(answered / (DURATION_MS / 1000)),
      events,
      descriptors: { start: start.fds, max: Math.max(...samples.map((s) => s.fds)), end: settledFds },
      rssMiB: {
        start: start.rss.toFixed(1),
        max: Math.max(...samples.map((s) => s.rss)).toFixed(1),
        end: end.rss.toFixed(1),
      },
    };
    console.log('serve load figures', JSON.stringify(figures));
    assert.ok(answered > 0);
    assert.ok(end.rss - start.rss < 25, `resident memory grew by ${(end.rss - start.rss).toFixed(1)} MiB`);
  } finally {
    await host.stop();
  }
});
