// Window close: the engine stops first, the window is destroyed once, repeated requests are ignored.
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { TanduraHost } from '@/services/host';
import { installWindowCloseHandling } from './window-close';

function fakeHost(destroy: () => Promise<unknown> = () => Promise.resolve(null)) {
  const channels: ((message: unknown) => void)[] = [];
  const invoke = vi.fn((cmd: string) => (cmd === 'plugin:window|destroy' ? destroy() : Promise.resolve(1)));
  const host: TanduraHost = {
    invoke: invoke as TanduraHost['invoke'],
    channel: (onMessage) => {
      channels.push(onMessage);
      return `__CHANNEL__:${channels.length}`;
    },
  };
  const requestClose = () => channels[0]({ event: 'tandura://close-requested', payload: null });
  const destroyCalls = () => invoke.mock.calls.filter(([cmd]) => cmd === 'plugin:window|destroy');
  return { host, invoke, requestClose, destroyCalls };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

afterEach(() => vi.restoreAllMocks());

describe('window close handling', () => {
  it('listens for close requests of the main window through its channel', async () => {
    const { host, invoke } = fakeHost();
    await installWindowCloseHandling(host, () => Promise.resolve());
    expect(invoke).toHaveBeenCalledWith('plugin:event|listen', {
      event: 'tandura://close-requested',
      target: { kind: 'Window', label: 'main' },
      handler: '__CHANNEL__:1',
    });
  });

  it('ignores a second request during a slow stop and destroys once even when the stop fails', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    let failStop!: (reason: unknown) => void;
    const stop = vi.fn(() => new Promise<void>((_resolve, reject) => (failStop = reject)));
    const { host, requestClose, destroyCalls } = fakeHost();
    await installWindowCloseHandling(host, stop);

    requestClose();
    await flush();
    requestClose();
    await flush();
    expect(stop).toHaveBeenCalledTimes(1);
    expect(destroyCalls()).toHaveLength(0);

    failStop(new Error('engine did not stop'));
    await flush();
    requestClose();
    await flush();
    expect(destroyCalls()).toEqual([['plugin:window|destroy', { label: 'main' }]]);
    expect(stop).toHaveBeenCalledTimes(1);
  });

  it('lets a later request try again when destroying the window failed', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const destroy = vi.fn().mockRejectedValueOnce('window busy').mockResolvedValue(null);
    const { host, requestClose, destroyCalls } = fakeHost(destroy);
    await installWindowCloseHandling(host, () => Promise.resolve());

    requestClose();
    await flush();
    requestClose();
    await flush();
    expect(destroyCalls()).toHaveLength(2);
  });
});
