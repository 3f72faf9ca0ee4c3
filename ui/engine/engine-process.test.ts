// The engine process over the host's process commands.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { hostProcessLauncher, type ProcessEvent } from './engine-process';

afterEach(() => {
  delete window.__TANDURA_HOST__;
});

function installHost(failing: Record<string, string> = {}) {
  let deliver: (message: unknown) => void = () => {};
  const invoke = vi.fn(async (cmd: string) => {
    if (cmd in failing) throw failing[cmd];
    return cmd === 'plugin:shell|spawn' ? 4242 : null;
  });
  const channel = vi.fn((onMessage: (message: unknown) => void) => {
    deliver = onMessage;
    return '__CHANNEL__:7';
  });
  window.__TANDURA_HOST__ = { invoke, channel } as never;
  return { invoke, deliver: (message: unknown) => deliver(message) };
}

describe('hostProcessLauncher', () => {
  it('spawns the sidecar, writes to and kills it by pid, and passes its events on', async () => {
    const host = installHost();
    const events: ProcessEvent[] = [];
    const process = await hostProcessLauncher.spawn((event) => events.push(event));
    await process.write('{"a":1}\n');
    await process.kill();
    expect(host.invoke.mock.calls).toEqual([
      [
        'plugin:shell|spawn',
        {
          program: 'binaries/tandura-final-v1',
          args: [],
          options: { sidecar: true },
          onEvent: '__CHANNEL__:7',
        },
      ],
      ['plugin:shell|stdin_write', { pid: 4242, buffer: '{"a":1}\n' }],
      ['plugin:shell|kill', { cmd: 'killChild', pid: 4242 }],
    ]);

    host.deliver({ event: 'Stdout', payload: '{"ok":true}' });
    host.deliver({ event: 'Stderr', payload: 'loading bundle' });
    host.deliver({ event: 'Error', payload: 'pipe broke' });
    host.deliver({ event: 'Terminated', payload: { code: 3, signal: null } });
    host.deliver({ event: 'Terminated', payload: { code: null, signal: 9 } });
    host.deliver({ event: 'Unknown', payload: 1 });
    expect(events).toEqual([
      { event: 'Stdout', payload: '{"ok":true}' },
      { event: 'Stderr', payload: 'loading bundle' },
      { event: 'Error', payload: 'pipe broke' },
      { event: 'Terminated', payload: { code: 3, signal: null } },
      { event: 'Terminated', payload: { code: null, signal: 9 } },
    ]);
  });

  it.each(['plugin:shell|spawn', 'plugin:shell|stdin_write', 'plugin:shell|kill'])(
    'turns a %s failure into an error carrying the host text',
    async (cmd) => {
      installHost({ [cmd]: 'host said no' });
      const attempt = async () => {
        const process = await hostProcessLauncher.spawn(() => {});
        await process.write('x\n');
        await process.kill();
      };
      await expect(attempt()).rejects.toThrow(new Error('host said no'));
    },
  );

  it('fails to spawn without a host', async () => {
    await expect(hostProcessLauncher.spawn(() => {})).rejects.toBeInstanceOf(Error);
  });
});
