// The damaged-workspace notice over a fake host: absent unless the host kept a file aside, then naming it in
// either language.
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

  it('shows nothing when the workspace opened as it was', async () => {
    const { host, container } = renderNotice(() => null, true);
    await vi.waitFor(() => expect(host.calls).toHaveLength(1));
    expect(container).toBeEmptyDOMElement();
  });
});
