// The engine process over the host's process commands.
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  hostProcessLauncher,
  pieceWriter,
  splitForWrite,
  WRITE_PIECE,
  type ProcessEvent,
} from './engine-process';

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

describe('writes larger than one host call', () => {
  it.each([
    ['a text within one piece', 'abc', 4, ['abc']],
    ['a text of whole pieces', 'abcdefgh', 4, ['abcd', 'efgh']],
    ['a text with a remainder', 'abcdefghij', 4, ['abcd', 'efgh', 'ij']],
    ['a surrogate pair on a cut', 'abc🌾def', 4, ['abc', '🌾de', 'f']],
    ['an empty text', '', 4, ['']],
  ])('cuts %s into pieces that rejoin to it', (_name, text, size, pieces) => {
    expect(splitForWrite(text, size)).toEqual(pieces);
  });

  it('sends a large line in host calls one after another, and lines written meanwhile after its last piece', async () => {
    const host = installHost();
    const process = await hostProcessLauncher.spawn(() => {});
    const line = 'x'.repeat(WRITE_PIECE * 2 + 5) + '\n';
    await Promise.all([process.write(line), process.write('{"next":1}\n')]);
    const buffers = host.invoke.mock.calls
      .slice(1)
      .map((call) => ((call as unknown[])[1] as { buffer: string }).buffer);
    expect(buffers.map((buffer) => buffer.length)).toEqual([WRITE_PIECE, WRITE_PIECE, 6, 11]);
    expect(buffers.join('')).toBe(line + '{"next":1}\n');
  });

  it('fails every later write once a line was cut off after its first piece', async () => {
    const sent: string[] = [];
    const write = pieceWriter(async (piece) => {
      if (sent.length === 1) throw 'broken pipe';
      sent.push(piece);
    }, 4);
    await expect(write('abcdefgh')).rejects.toBe('broken pipe');
    await expect(write('ok')).rejects.toBe('broken pipe');
    expect(sent).toEqual(['abcd']);
  });
});
