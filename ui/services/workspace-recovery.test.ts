// The damaged-workspace question to the host: answers checked, failures and a missing host read as "nothing kept".
import { describe, expect, it } from 'vitest';
import { createHostClient } from '@/host/host';
import { fakeHost } from '@/test-support/fake-host';
import { readWorkspaceRecovery } from './workspace-recovery';

const KEPT = {
  keptFile: 'tandura.db.damaged-20250601T083000Z',
  keptPath: '/home/u/.config/com.tandura.desktop/tandura.db.damaged-20250601T083000Z',
  reason: 'file is not a database',
};

describe('readWorkspaceRecovery', () => {
  it('passes a well-formed answer on', async () => {
    const host = fakeHost({ workspace_recovery: () => KEPT });
    expect(await readWorkspaceRecovery(host.client)).toEqual(KEPT);
    expect(host.calls).toEqual([{ command: 'workspace_recovery', args: {} }]);
  });

  it.each([
    ['nothing was kept', () => null],
    ['an answer of another shape', () => ({ keptFile: 7 })],
    [
      'the host has no such command',
      () => {
        throw 'command workspace_recovery not found';
      },
    ],
  ])('answers null when %s', async (_case, handler) => {
    expect(await readWorkspaceRecovery(fakeHost({ workspace_recovery: handler }).client)).toBeNull();
  });

  it('answers null without a host', async () => {
    expect(await readWorkspaceRecovery(createHostClient(undefined))).toBeNull();
  });
});
