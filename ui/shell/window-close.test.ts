// Window close: the engine stops first, the window is destroyed once, repeated requests are ignored.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { fakeHost } from '@/test-support/fake-host';
import { installWindowCloseHandling } from './window-close';

function closingHost(destroy: () => unknown = () => null) {
  const host = fakeHost({ 'plugin:event|listen': () => 1, 'plugin:window|destroy': destroy });
  const requestClose = () =>
    host.emit('__CHANNEL__:1', { event: 'tandura://close-requested', payload: null });
  const destroyCalls = () => host.calls.filter(({ command }) => command === 'plugin:window|destroy');
  return { host: host.client, calls: host.calls, requestClose, destroyCalls };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

afterEach(() => vi.restoreAllMocks());

describe('window close handling', () => {
  it('listens for close requests of the main window through its channel', async () => {
    const { host, calls } = closingHost();
    await installWindowCloseHandling(host, () => Promise.resolve());
    expect(calls).toEqual([
      {
        command: 'plugin:event|listen',
        args: {
          event: 'tandura://close-requested',
          target: { kind: 'Window', label: 'main' },
          handler: '__CHANNEL__:1',
        },
      },
    ]);
  });

  it('ignores a second request during a slow stop and destroys once even when the stop fails', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    let failStop!: (reason: unknown) => void;
    const stop = vi.fn(() => new Promise<void>((_resolve, reject) => (failStop = reject)));
    const { host, requestClose, destroyCalls } = closingHost();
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
    expect(destroyCalls()).toEqual([{ command: 'plugin:window|destroy', args: { label: 'main' } }]);
    expect(stop).toHaveBeenCalledTimes(1);
  });

  it('lets a later request try again when destroying the window failed', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const destroy = vi
      .fn()
      .mockImplementationOnce(() => {
        throw 'window busy';
      })
      .mockReturnValue(null);
    const { host, requestClose, destroyCalls } = closingHost(destroy);
    await installWindowCloseHandling(host, () => Promise.resolve());

    requestClose();
    await flush();
    requestClose();
    await flush();
    expect(destroyCalls()).toHaveLength(2);
  });
});
