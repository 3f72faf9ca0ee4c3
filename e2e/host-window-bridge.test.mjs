// The bridge inside the real window, driven over WebDriver: calls and their envelope, channel frames, and
// the engine link from EngineClient to the engine and back.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { openWindow } from './support/window-driver.mjs';
import { appPath } from './support/serve.mjs';

const engineBuilt = () => existsSync(path.join(path.dirname(appPath()), 'binaries/tandura-final-v1'));

describe('bridge in the window', () => {
  let window;
  before(async () => {
    window = await openWindow(appPath());
  });
  after(async () => {
    await window?.close();
  });

  test('answers calls and refusals, and delivers any text on a channel unchanged', async () => {
    const awkward = 'quote " backslash \\ line\nseparator \u2028 </script> ${x} \u{1F33E} end';
    const result = await window.run(
      `const [awkward] = arguments;
       const host = window.__TANDURA_HOST__;
       const greeting = await host.invoke('greet', { name: awkward });
       const refused = await host.invoke('plugin:shell|execute', {}).catch((e) => e);
       const received = [];
       let arrived;
       const done = new Promise((resolve) => { arrived = resolve; });
       const handler = host.channel((message) => { received.push(message); arrived(); });
       await host.invoke('plugin:event|listen', { event: 'window-test', handler });
       await host.invoke('plugin:event|emit', { event: 'window-test', payload: { text: awkward, n: [1, 2] } });
       await done;
       return { greeting, refused, received };`,
      awkward,
    );
    assert.ok(result.greeting.includes(awkward));
    assert.match(result.refused, /plugin:shell\|execute not allowed/);
    assert.equal(result.received.length, 1);
    assert.equal(result.received[0].event, 'window-test');
    assert.deepEqual(result.received[0].payload, { text: awkward, n: [1, 2] });
  });

  test('EngineClient reaches the engine and back through the window', async (t) => {
    if (!engineBuilt()) return t.skip('engine not built');
    const result = await window.run(`
      const host = window.__TANDURA_HOST__;
      const client = globalThis.__tanduraClient;
      const metadata = await client.start();
      const snapshot = await host.invoke('reference_snapshot');
      const [a, b] = snapshot.lines.filter((line) => line.hasGenotype).map((line) => line.id);
      const prediction = await client.predict(a, b);
      return { bundle: metadata.bundle_version, prediction };
    `);
    assert.equal(result.bundle, 'final-v1');
    for (const trait of ['GY', 'DTF', 'NO', 'LB']) {
      assert.ok(Number.isFinite(result.prediction.predictions[trait].value), trait);
    }
  });
});
