// The damaged-workspace question to the host: answers checked, failures and a missing host read as "nothing kept".
import { describe, expect, it } from 'vitest';
import { createHostClient } from '@/host/host';
import { fakeHost } from '@/test-support/fake-host';
import { listenWorkspaceRecovery, readWorkspaceRecovery, restoreDailyBackup } from './workspace-recovery';

const KEPT = {
  kind: 'log_lost',
  keptFile: 'tandura.db-wal.damaged-20250601T083000Z',
  keptPath: '/home/u/.config/com.tandura.desktop/tandura.db-wal.damaged-20250601T083000Z',
  reason: "the write-ahead log's header is damaged",
  latestBackup: {
    file: 'tandura.db.before-restore-20250501T080000Z',
    path: '/home/u/.config/com.tandura.desktop/tandura.db.before-restore-20250501T080000Z',
  },
  automaticBackup: { id: '20250531T080000Z', takenAt: '2025-05-31T08:00:00Z', candidates: 12 },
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
      automaticBackup: null,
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

describe('the daily backup', () => {
  it('is read without its count when the host could not count it, and restored by its id alone', async () => {
    const host = fakeHost({
      workspace_recovery: () => ({ ...KEPT, automaticBackup: { id: 'x', takenAt: 't', candidates: null } }),
      workspace_restore_backup: () => ({ id: 'x', keptFile: 'k', keptPath: '/c/k' }),
    });
    expect((await readWorkspaceRecovery(host.client))?.automaticBackup).toEqual({
      id: 'x',
      takenAt: 't',
      candidates: null,
    });
    expect(await restoreDailyBackup(host.client, 'x')).toEqual({ id: 'x', keptFile: 'k', keptPath: '/c/k' });
    expect(host.calls.at(-1)).toEqual({ command: 'workspace_restore_backup', args: { id: 'x' } });
  });

  it('hears of damage found after start-up, ignores other messages and stops when asked', async () => {
    const host = fakeHost({ 'plugin:event|listen': () => 7, 'plugin:event|unlisten': () => null });
    const heard: unknown[] = [];
    const stop = await listenWorkspaceRecovery(host.client, (recovery) => heard.push(recovery.kind));
    const handler = host.calls[0].args.handler as string;
    expect(host.calls[0].args.event).toBe('tandura://workspace-recovered');
    host.emit(handler, { event: 'tandura://workspace-recovered', payload: { ...KEPT, kind: 'unsound' } });
    host.emit(handler, { event: 'tandura://workspace-recovered', payload: { keptFile: 1 } });
    stop();
    host.emit(handler, { event: 'tandura://workspace-recovered', payload: KEPT });
    expect(heard).toEqual(['unsound']);
    expect(host.calls.at(-1)).toEqual({
      command: 'plugin:event|unlisten',
      args: { event: 'tandura://workspace-recovered', eventId: 7 },
    });
  });
});
