// The engine process over the host's process commands.
import { describe, expect, it } from 'vitest';
import { createHostClient } from '@/host/host';
import { fakeHost } from '@/test-support/fake-host';
import {
  hostProcessLauncher,
  pieceWriter,
  splitForWrite,
  WRITE_PIECE,
  type ProcessEvent,
} from './engine-process';

/** A host whose process commands answer at once, or fail with the given texts. */
function processHost(failing: Record<string, string> = {}) {
  const answer = (command: string, result: unknown) => () => {
    if (command in failing) throw failing[command];
    return result;
  };
  const host = fakeHost({
    'plugin:shell|spawn': answer('plugin:shell|spawn', 4242),
    'plugin:shell|stdin_write': answer('plugin:shell|stdin_write', null),
    'plugin:shell|kill': answer('plugin:shell|kill', null),
  });
  return { host, launcher: hostProcessLauncher(host.client) };
}

describe('hostProcessLauncher', () => {
  it('spawns the sidecar, writes to and kills it by pid, and passes its events on', async () => {
    const { host, launcher } = processHost();
    const events: ProcessEvent[] = [];
    const process = await launcher.spawn((event) => events.push(event));
    await process.write('{"a":1}\n');
    await process.kill();
    expect(host.calls).toEqual([
      {
        command: 'plugin:shell|spawn',
        args: {
          program: 'binaries/tandura-final-v1',
          args: [],
          options: { sidecar: true },
          onEvent: '__CHANNEL__:1',
        },
      },
      { command: 'plugin:shell|stdin_write', args: { pid: 4242, buffer: '{"a":1}\n' } },
      { command: 'plugin:shell|kill', args: { cmd: 'killChild', pid: 4242 } },
    ]);
    const deliver = (message: unknown) => host.emit('__CHANNEL__:1', message);

    deliver({ event: 'Stdout', payload: '{"ok":true}' });
    deliver({ event: 'Stderr', payload: 'loading bundle' });
    deliver({ event: 'Error', payload: 'pipe broke' });
    deliver({ event: 'Terminated', payload: { code: 3, signal: null } });
    deliver({ event: 'Terminated', payload: { code: null, signal: 9 } });
    deliver({ event: 'Unknown', payload: 1 });
    expect(events).toEqual([
      { event: 'Stdout', payload: '{"ok":true}' },
      { event: 'Stderr', payload: 'loading bundle' },
      { event: 'Error', payload: 'pipe broke' },
      { event: 'Terminated', payload: { code: 3, signal: null } },
      { event: 'Terminated', payload: { code: null, signal: 9 } },
    ]);
  });

  it('hands each request line to the bridge as a raw argument, never inside the call JSON', async () => {
    const raws: unknown[] = [];
    const client = createHostClient({
      invoke: async <T>(command: string, _args?: Record<string, unknown>, raw?: unknown) => {
        if (command === 'plugin:shell|stdin_write') raws.push(raw);
        return (command === 'plugin:shell|spawn' ? 7 : null) as T;
      },
      channel: () => '__CHANNEL__:1',
    });
    const process = await hostProcessLauncher(client).spawn(() => {});
    await process.write('{"request_id":"tandura-1","note":"a \\"quoted\\" text"}\n');
    expect(raws).toEqual([
      { name: 'buffer', text: '{"request_id":"tandura-1","note":"a \\"quoted\\" text"}\n' },
    ]);
  });

  it.each(['plugin:shell|spawn', 'plugin:shell|stdin_write', 'plugin:shell|kill'])(
    'turns a %s failure into a HostError carrying the host text',
    async (command) => {
      const { launcher } = processHost({ [command]: 'host said no' });
      const attempt = async () => {
        const process = await launcher.spawn(() => {});
        await process.write('x\n');
        await process.kill();
      };
      await expect(attempt()).rejects.toMatchObject({ name: 'HostError', command, message: 'host said no' });
    },
  );

  it('fails to spawn without a host', async () => {
    await expect(hostProcessLauncher(createHostClient(undefined)).spawn(() => {})).rejects.toMatchObject({
      code: 'unavailable',
    });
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
    const { host, launcher } = processHost();
    const process = await launcher.spawn(() => {});
    const line = 'x'.repeat(WRITE_PIECE * 2 + 5) + '\n';
    await Promise.all([process.write(line), process.write('{"next":1}\n')]);
    const buffers = host.calls.slice(1).map((call) => call.args.buffer as string);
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
