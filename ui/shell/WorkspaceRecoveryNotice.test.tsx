// The workspace recovery notice over a fake host: absent unless start-up found something, then saying what,
// naming what was kept and the backup offered, in either language.
import { fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { LanguageProvider } from '@/i18n/language';
import { fakeHost, type CommandHandler } from '@/test-support/fake-host';
import { servicesOver, withServices } from '@/test-support/services';
import { WorkspaceRecoveryNotice } from './WorkspaceRecoveryNotice';

const KEPT = {
  keptFile: 'tandura.db.damaged-20250601T083000Z',
  keptPath: '/home/u/.config/com.tandura.desktop/tandura.db.damaged-20250601T083000Z',
  reason: 'file is not a database',
};

function renderNotice(answer: CommandHandler, showPath = false) {
  const host = fakeHost({ workspace_recovery: answer });
  const view = render(
    withServices(
      servicesOver(host),
      <LanguageProvider>
        <WorkspaceRecoveryNotice showPath={showPath} />
      </LanguageProvider>,
    ),
  );
  return { host, ...view };
}

afterEach(() => {
  localStorage.clear();
});

describe('WorkspaceRecoveryNotice', () => {
  it('names the kept file, and its full path where asked', async () => {
    renderNotice(() => KEPT, true);
    const notice = await screen.findByRole('alert', { name: 'Workspace database replaced' });
    expect(notice).toHaveTextContent(
      'The saved workspace could not be read, so Tandura started a new, empty one. The damaged file was kept unchanged as tandura.db.damaged-20250601T083000Z in the same folder.',
    );
    expect(notice).toHaveTextContent(KEPT.keptPath);
  });

  it('speaks Bahasa Indonesia and leaves the path out unless asked', async () => {
    localStorage.setItem('tandura-language', 'indonesian');
    renderNotice(() => KEPT);
    const notice = await screen.findByRole('alert', { name: 'Basis data ruang kerja diganti' });
    expect(notice).toHaveTextContent('sebagai tandura.db.damaged-20250601T083000Z di folder yang sama');
    expect(notice).not.toHaveTextContent(KEPT.keptPath);
  });

  const BACKUP = {
    file: 'tandura.db.before-restore-20250501T080000Z',
    path: '/home/u/.config/com.tandura.desktop/tandura.db.before-restore-20250501T080000Z',
  };

  it.each([
    {
      what: 'an emptied workspace',
      answer: { kind: 'emptied', keptFile: '', keptPath: '', reason: 'r', latestBackup: BACKUP },
      title: 'Workspace found empty',
      says: [
        'The saved workspace was removed or emptied outside Tandura since it was last used, so it starts empty.',
        'The latest automatic backup is tandura.db.before-restore-20250501T080000Z, in the same folder; Restore backup in Settings can bring it back.',
        BACKUP.path,
      ],
      saysNot: ['kept unchanged'],
    },
    {
      what: 'a damaged log kept aside, with no backup to offer',
      answer: {
        kind: 'log_lost',
        keptFile: 'tandura.db-wal.damaged-20250601T083000Z',
        keptPath: '/c/tandura.db-wal.damaged-20250601T083000Z',
        reason: 'r',
        latestBackup: null,
      },
      title: 'Recent changes may be missing',
      says: [
        "The workspace's write-ahead log was lost or damaged outside Tandura",
        'The damaged log was kept unchanged as tandura.db-wal.damaged-20250601T083000Z in the same folder.',
        '/c/tandura.db-wal.damaged-20250601T083000Z',
      ],
      saysNot: ['automatic backup'],
    },
    {
      what: 'a workspace whose foreign triggers were removed',
      answer: {
        kind: 'repaired',
        keptFile: 'tandura.db.before-repair-20250601T083000Z',
        keptPath: '/c/tandura.db.before-repair-20250601T083000Z',
        reason: 'r',
        latestBackup: null,
      },
      title: 'Workspace repaired',
      says: [
        'automatic actions (triggers) that Tandura does not make',
        'kept unchanged as tandura.db.before-repair-20250601T083000Z in the same folder.',
        '/c/tandura.db.before-repair-20250601T083000Z',
      ],
      saysNot: ['automatic backup'],
    },
    {
      what: 'a deleted log, nothing kept',
      answer: { kind: 'log_lost', keptFile: '', keptPath: '', reason: 'r', latestBackup: null },
      title: 'Recent changes may be missing',
      says: ['may be missing.'],
      saysNot: ['kept unchanged', 'automatic backup'],
    },
  ])(
    'says what happened to $what, and what there is to go back to',
    async ({ answer, title, says, saysNot }) => {
      renderNotice(() => answer, true);
      const notice = await screen.findByRole('alert', { name: title });
      for (const text of says) expect(notice).toHaveTextContent(text);
      for (const text of saysNot) expect(notice).not.toHaveTextContent(text);
    },
  );

  it('offers the backup in Bahasa Indonesia too', async () => {
    localStorage.setItem('tandura-language', 'indonesian');
    renderNotice(() => ({ kind: 'emptied', keptFile: '', keptPath: '', reason: 'r', latestBackup: BACKUP }));
    const notice = await screen.findByRole('alert', { name: 'Ruang kerja ditemukan kosong' });
    expect(notice).toHaveTextContent(
      'Cadangan otomatis terbaru adalah tandura.db.before-restore-20250501T080000Z, di folder yang sama',
    );
    expect(notice).not.toHaveTextContent(BACKUP.path);
  });

  it('shows nothing when the workspace opened as it was', async () => {
    const { host, container } = renderNotice(() => null, true);
    await vi.waitFor(() => expect(host.calls.map((call) => call.command)).toContain('workspace_recovery'));
    expect(container).toBeEmptyDOMElement();
  });

  const DAILY = { id: '20250531T080000Z', takenAt: '2025-05-31T08:00:00Z', candidates: 12 };
  const EMPTIED = { kind: 'emptied', keptFile: '', keptPath: '', reason: 'r', latestBackup: BACKUP };

  it('offers the daily backup with its time and count, and restores it by its id with one press', async () => {
    const { host } = renderNotice(() => ({ ...EMPTIED, automaticBackup: DAILY }), true);
    let finish: (value: unknown) => void = () => {};
    host.handle('workspace_restore_backup', () => new Promise((resolve) => (finish = resolve)));
    const notice = await screen.findByRole('alert', { name: 'Workspace found empty' });
    expect(notice).toHaveTextContent('and holds 12 saved candidates.');
    expect(notice).not.toHaveTextContent('Restore backup in Settings');
    const press = screen.getByRole('button', { name: 'Restore this backup' });
    fireEvent.click(press);
    fireEvent.click(press);
    expect(await screen.findByRole('status')).toHaveTextContent('Restoring the backup…');
    finish({ id: DAILY.id, keptFile: 'tandura.db.before-restore-20250601T090000Z', keptPath: '/c/k' });
    expect(await screen.findByText(/The backup was restored\./)).toHaveTextContent(
      'kept as tandura.db.before-restore-20250601T090000Z in the same folder',
    );
    expect(screen.queryByRole('button', { name: 'Restore this backup' })).toBeNull();
    expect(host.calls.filter((call) => call.command === 'workspace_restore_backup')).toEqual([
      { command: 'workspace_restore_backup', args: { id: DAILY.id } },
    ]);
  });

  it('says why a restore was refused and lets it be tried again', async () => {
    const { host } = renderNotice(() => ({ ...EMPTIED, automaticBackup: { ...DAILY, candidates: null } }));
    host.handle('workspace_restore_backup', () => {
      throw { code: 'unknown', message: 'there is no such automatic backup' };
    });
    const notice = await screen.findByRole('alert', { name: 'Workspace found empty' });
    expect(notice).toHaveTextContent('The latest automatic backup was taken on');
    expect(notice).not.toHaveTextContent('saved candidates');
    fireEvent.click(screen.getByRole('button', { name: 'Restore this backup' }));
    expect(await screen.findByText(/The backup was not restored/)).toHaveTextContent(
      'The backup was not restored: there is no such automatic backup',
    );
    expect(screen.getByRole('button', { name: 'Restore this backup' })).toBeEnabled();
  });

  it('shows damage a check after start-up reports, in Bahasa Indonesia too', async () => {
    localStorage.setItem('tandura-language', 'indonesian');
    const { host } = renderNotice(() => null);
    host.handle('plugin:event|listen', () => 3);
    await vi.waitFor(() => expect(host.calls.map((call) => call.command)).toContain('plugin:event|listen'));
    const handler = host.calls.find((call) => call.command === 'plugin:event|listen')?.args.handler as string;
    host.emit(handler, {
      payload: { ...EMPTIED, kind: 'unsound', reason: 'row 4 missing from index', automaticBackup: DAILY },
    });
    const notice = await screen.findByRole('alert', { name: 'Ruang kerja rusak' });
    expect(notice).toHaveTextContent('menemukan kerusakan (row 4 missing from index)');
    expect(notice).toHaveTextContent('berisi 12 kandidat tersimpan.');
    expect(screen.getByRole('button', { name: 'Pulihkan cadangan ini' })).toBeEnabled();
  });
});
