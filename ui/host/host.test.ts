// The host client: what callers see of a command's answer, of each kind of failure, and of a page without a host.
import { describe, expect, it } from 'vitest';
import { fakeHost } from '@/test-support/fake-host';
import { createHostClient, HostError, isHostError, toHostError } from './host';

describe('the host client', () => {
  it('passes the command, its arguments and its answer through unchanged', async () => {
    const host = fakeHost({ 'plugin:path|join': (args) => (args.paths as string[]).join('/') });
    await expect(host.client.invoke('plugin:path|join', { paths: ['a', 'b'] })).resolves.toBe('a/b');
    expect(host.calls).toEqual([{ command: 'plugin:path|join', args: { paths: ['a', 'b'] } }]);
  });

  it.each([
    ['a plain message of an own command', 'no such table: lines', 'no such table: lines', undefined],
    [
      'a coded SQL failure',
      { code: 'unique_violation', message: 'UNIQUE constraint failed: candidates.name' },
      'UNIQUE constraint failed: candidates.name',
      'unique_violation',
    ],
    ['a coded failure without a message', { code: 'busy' }, '{"code":"busy"}', 'busy'],
    ['an error thrown by the bridge', new TypeError('cyclic value'), 'cyclic value', undefined],
    ['anything else', 42, '42', undefined],
  ])('turns %s into a HostError naming the command', async (_name, rejection, message, code) => {
    const host = fakeHost({
      'plugin:sql|execute': () => {
        throw rejection;
      },
    });
    const failure = await host.client.invoke('plugin:sql|execute').catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(HostError);
    expect(failure).toMatchObject({ name: 'HostError', command: 'plugin:sql|execute', message, code });
    expect(isHostError(failure, code)).toBe(true);
  });

  it('fails every command without a host, naming it, and tells callers no host is there', async () => {
    const client = createHostClient(undefined);
    expect(client.available).toBe(false);
    await expect(client.invoke('reference_snapshot')).rejects.toMatchObject({
      command: 'reference_snapshot',
      code: 'unavailable',
      message: 'The Tandura host is not available.',
    });
  });

  it('keeps a HostError as it is', () => {
    const original = new HostError('greet', 'no', 'refused');
    expect(toHostError('other', original)).toBe(original);
    expect(isHostError(original, 'busy')).toBe(false);
  });
});
