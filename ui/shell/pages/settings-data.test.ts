// Settings' one-at-a-time engine actions and its all-or-nothing load.
import { describe, expect, it, vi } from 'vitest';
import type { EngineClientApi, EngineMetadata } from '@/engine/types';
import { fakeHost, type CommandHandler } from '@/test-support/fake-host';
import { EngineActionGuard, loadSettingsValues } from './settings-data';

function deferred() {
  let resolve!: () => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<void>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

describe('EngineActionGuard', () => {
  it('skips a second action while the first runs, then accepts the next one', async () => {
    const guard = new EngineActionGuard();
    const gate = deferred();
    const action = vi.fn(() => gate.promise);
    const first = guard.run(action);
    expect(guard.busy).toBe(true);
    expect(await guard.run(action)).toEqual({ ok: 'skipped' });
    gate.resolve();
    expect(await first).toEqual({ ok: true });
    expect(action).toHaveBeenCalledTimes(1);
    expect(guard.busy).toBe(false);
    expect(await guard.run(() => Promise.resolve())).toEqual({ ok: true });
  });

  it('reports a failed action and frees the guard', async () => {
    const guard = new EngineActionGuard();
    const failure = new Error('down');
    expect(await guard.run(() => Promise.reject(failure))).toEqual({ ok: false, error: failure });
    expect(guard.busy).toBe(false);
  });
});

describe('loadSettingsValues', () => {
  const metadata = { bundle_version: 'final-v1' } as EngineMetadata;
  const client = { start: () => Promise.resolve(metadata) } as unknown as EngineClientApi;

  const host = (answers: Record<string, CommandHandler>) => fakeHost(answers).client;

  it('resolves the configuration directory, the bundle under the resources and the version', async () => {
    const values = await loadSettingsValues(
      client,
      host({
        'plugin:path|resolve_directory': (args) => (args.directory === 'AppConfig' ? '/cfg' : '/res'),
        'plugin:path|join': (args) => (args.paths as string[]).join('/'),
        'plugin:app|version': () => '0.1.1',
      }),
    );
    expect(values).toEqual({
      metadata,
      storageLocation: '/cfg',
      bundleLocation: '/res/_internal/bundles/final-v1',
      version: '0.1.1',
    });
  });

  it.each([
    ['the sample is in use', { bundle: null, active: true }, '/res/_internal/bundles/final-v1'],
    ['an imported programme is in use', { bundle: '/data/p-1/bundle', active: true }, '/data/p-1/bundle'],
    [
      'an imported programme is listed but not in use',
      { bundle: '/data/p-1/bundle', active: false },
      '/res/_internal/bundles/final-v1',
    ],
  ])('shows the bundle the engine loads when %s', async (_, programme, expected) => {
    const values = await loadSettingsValues(
      client,
      host({
        'plugin:path|resolve_directory': (args) => (args.directory === 'AppConfig' ? '/cfg' : '/res'),
        'plugin:path|join': (args) => (args.paths as string[]).join('/'),
        'plugin:app|version': () => '0.1.1',
        programme_list: () => [programme],
      }),
    );
    expect(values.bundleLocation).toBe(expected);
  });

  it('fails as a whole when one host query fails', async () => {
    await expect(
      loadSettingsValues(
        client,
        host({ 'plugin:path|resolve_directory': () => '/x', 'plugin:path|join': () => '/y' }),
      ),
    ).rejects.toMatchObject({ name: 'HostError', command: 'plugin:app|version' });
  });
});
