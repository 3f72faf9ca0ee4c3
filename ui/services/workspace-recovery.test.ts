// The damaged-workspace question to the host: answers checked, failures and a missing host read as "nothing kept".
import { describe, expect, it } from 'vitest';
import { createHostClient } from '@/host/host';
import { fakeHost } from '@/test-support/fake-host';
import { readWorkspaceRecovery } from './workspace-recovery';

const KEPT = {
  kind: 'log_lost',
  keptFile: 'tandura.db-wal.damaged-20250601T083000Z',
  keptPath: '/home/u/.config/com.tandura.desktop/tandura.db-wal.damaged-20250601T083000Z',
  reason: "the write-ahead log's header is damaged",
  latestBackup: {
    file: 'tandura.db.before-restore-20250501T080000Z',
    path: '/home/u/.config/com.tandura.desktop/tandura.db.before-restore-20250501T080000Z',
  },
};

describe('readWorkspaceRecovery', () => {
  it('passes a well-formed answer on', async () => {
    const host = fakeHost({ workspace_recovery: () => KEPT });
    expect(await readWorkspaceRecovery(host.client)).toEqual(KEPT);
    expect(host.calls).toEqual([{ command: 'workspace_recovery', args: {} }]);
  });

  it('reads an earlier host, which named no kind and offered no backup, as a damaged file kept aside', async () => {
    const earlier = { keptFile: 'tandura.db.damaged-1', keptPath: '/c/tandura.db.damaged-1', reason: 'r' };
    const host = fakeHost({ workspace_recovery: () => earlier });
    expect(await readWorkspaceRecovery(host.client)).toEqual({
      ...earlier,
      kind: 'damaged',
      latestBackup: null,
    });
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
