// The workspace recovery notice over a fake host: absent unless start-up found something, then saying what,
// naming what was kept and the backup offered, in either language.
import { render, screen } from '@testing-library/react';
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
    await vi.waitFor(() => expect(host.calls).toHaveLength(1));
    expect(container).toBeEmptyDOMElement();
  });
});
