// Settings over real services on a fake host with a scripted engine: loaded and failed rows, one engine action
// at a time, notes and preferences.
import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { ThemeProvider } from 'next-themes';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { InterfaceDensityProvider } from '@/preferences/density';
import { LanguageProvider } from '@/i18n/language';
import type { Services } from '@/services/services';
import { engineMetadata, withFakeEngine, type FakeEngine } from '@/test-support/fake-engine';
import { fakeHost, type FakeHost } from '@/test-support/fake-host';
import { importedProgramme, servicesOver, withActiveProgramme, withServices } from '@/test-support/services';
import { withWorkspaceDatabase } from '@/test-support/fake-workspace-database';
import { SettingsView } from './SettingsView';

vi.setConfig({ testTimeout: 20_000 });

let host: FakeHost;
let engine: FakeEngine;
let services: Services;

const INCOMPATIBLE = { ...engineMetadata(), artifact_version: '1.0.0' };
const metadataRequests = () => engine.requests.filter((request) => request.operation === 'metadata');
const spawns = () => host.calls.filter(({ command }) => command === 'plugin:shell|spawn');

function renderSettings() {
  return render(
    withServices(
      services,
      <ThemeProvider attribute="class" defaultTheme="light" storageKey="tandura-theme" enableSystem>
        <InterfaceDensityProvider>
          <LanguageProvider>
            <SettingsView />
          </LanguageProvider>
        </InterfaceDensityProvider>
      </ThemeProvider>,
    ),
  );
}

const card = (title: string) =>
  screen.getByRole('heading', { name: title }).closest('[data-slot=card]') as HTMLElement;

beforeEach(() => {
  host = fakeHost({
    'plugin:path|resolve_directory': (args) =>
      args.directory === 'AppConfig' ? '/home/u/.config/com.tandura.desktop' : '/opt/tandura',
    'plugin:path|join': (args) => (args.paths as string[]).join('/'),
    'plugin:app|version': () => '0.1.1',
  });
  engine = withFakeEngine(host);
  services = servicesOver(host);
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(async () => {
  localStorage.clear();
  vi.restoreAllMocks();
  await services.engine.stop();
});

describe('SettingsView', () => {
  it('fills every loaded row from the engine and the host', async () => {
    renderSettings();
    const engineCard = card('Local analysis');
    expect(within(engineCard).getByText('Not checked')).toBeInTheDocument();
    expect(
      await within(engineCard).findByText('/opt/tandura/_internal/bundles/final-v1'),
    ).toBeInTheDocument();
    expect(within(engineCard).getByText('Checked when loaded')).toBeInTheDocument();
    expect(within(engineCard).getByText('Available - offline')).toBeInTheDocument();
    expect(
      within(card('Data and Storage')).getByText('/home/u/.config/com.tandura.desktop'),
    ).toBeInTheDocument();
    expect(within(card('Application')).getByText('0.1.1')).toBeInTheDocument();
  });

  it('measures the database and states ranking from the validation figures, with no fixed status', async () => {
    withActiveProgramme(host, importedProgramme({ database_bytes: 4_915_200 }));
    const metadata = engineMetadata();
    metadata.traits.DTF!.validation = { cross_validated_mae: 1, baseline_mae: 2, forward_r: 0.6 };
    engine.answer('metadata', () => metadata);
    renderSettings();
    const row = (scope: HTMLElement, label: string) =>
      within(scope).getByText(label).parentElement?.nextElementSibling;
    const storage = card('Data and Storage');
    expect(await within(storage).findByText('4.9 MB (reference data)')).toBeInTheDocument();
    const engineCard = card('Local analysis');
    await within(engineCard).findByText('Checked when loaded');
    expect(row(engineCard, 'Predictive ranking')).toHaveTextContent(
      '1 of 4 traits meet the validation criterion',
    );
    expect(document.body.textContent).not.toMatch(/Not measured|Locked|Enabled for/);
  });

  it('says the size is unavailable rather than guess it when the host cannot tell', async () => {
    renderSettings();
    await within(card('Local analysis')).findByText('Checked when loaded');
    expect(
      within(card('Data and Storage')).getByText('Database size').parentElement?.nextElementSibling,
    ).toHaveTextContent('Unavailable');
  });

  it('shows the load failure, and a restart brings the engine back with the ready message and fresh rows', async () => {
    engine.answer('metadata', () => INCOMPATIBLE);
    const user = userEvent.setup();
    renderSettings();
    const engineCard = card('Local analysis');
    expect(await within(engineCard).findByRole('alert')).toHaveTextContent(
      'Local Tandura data or services could not be loaded.',
    );
    expect(within(engineCard).getAllByText('Unavailable').length).toBeGreaterThan(0);

    engine.answer('metadata', () => engineMetadata());
    await user.click(within(engineCard).getByRole('button', { name: 'Restart local analysis' }));
    expect(await within(engineCard).findByText('Checked when loaded')).toBeInTheDocument();
    expect(within(engineCard).getByRole('status')).toHaveTextContent(
      'The analysis service is ready. Its model files were checked as they loaded.',
    );
    expect(within(engineCard).queryByRole('alert')).not.toBeInTheDocument();
    expect(spawns()).toHaveLength(2);
  });

  it('runs one health check for two quick presses and disables the engine buttons meanwhile', async () => {
    renderSettings();
    const engineCard = card('Local analysis');
    await within(engineCard).findByText('Checked when loaded');
    let finish!: () => void;
    engine.answer('metadata', () => new Promise((resolve) => (finish = () => resolve(engineMetadata()))));
    const check = within(engineCard).getByRole('button', { name: 'Check' });
    act(() => {
      check.click();
      check.click();
    });
    await vi.waitFor(() => expect(metadataRequests()).toHaveLength(2));
    expect(within(engineCard).getByRole('button', { name: 'Checking...' })).toBeDisabled();
    expect(within(engineCard).getByRole('button', { name: 'Restart local analysis' })).toBeDisabled();
    await act(async () => finish());
    expect(within(engineCard).getByRole('button', { name: 'Check the analysis service' })).toBeEnabled();
  });

  it('reports a failed check with the engine message table and keeps the loaded rows', async () => {
    const user = userEvent.setup();
    renderSettings();
    const engineCard = card('Local analysis');
    await within(engineCard).findByText('Checked when loaded');
    engine.answer('metadata', () => INCOMPATIBLE);
    await user.click(within(engineCard).getByRole('button', { name: 'Check the analysis service' }));
    expect(
      await within(engineCard).findByText('The local Tandura analysis service could not be loaded.'),
    ).toBeInTheDocument();
    expect(within(engineCard).getByText('Checked when loaded')).toBeInTheDocument();
  });

  it('backs up to the chosen file and names it; a restore the host refuses says why and reloads nothing', async () => {
    const user = userEvent.setup();
    const file = (name: string) => ({ token: `token-${name}`, path: `/home/u/${name}`, name });
    host.handle('dialog_save', (args) => file(String(args.suggestedName)));
    host.handle('workspace_backup', (args) => ({
      path: `/home/u/${String(args.token).slice('token-'.length)}`,
    }));
    host.handle('dialog_open', () => [file('notes.txt')]);
    host.handle('workspace_restore', () => {
      throw { code: 'invalid', message: 'the file is not a Tandura workspace backup' };
    });
    renderSettings();

    await user.click(screen.getByRole('button', { name: 'Backup local workspace' }));
    const saved = host.calls.find(({ command }) => command === 'dialog_save');
    expect(saved?.args.suggestedName).toMatch(/^tandura-workspace-\d{4}-\d{2}-\d{2}\.sqlite$/);
    const backedUp = `/home/u/${String(saved?.args.suggestedName)}`;
    expect(
      await within(card('Data and Storage')).findByText(`Workspace backed up to ${backedUp}`),
    ).toBeInTheDocument();

    const listsBefore = host.calls.filter(({ command }) => command === 'plugin:sql|select').length;
    await user.click(screen.getByRole('button', { name: 'Restore backup' }));
    await user.click(await screen.findByRole('button', { name: 'Choose backup…' }));
    expect(
      await within(card('Data and Storage')).findByText(
        'The backup was not restored, and nothing was changed: the file is not a Tandura workspace backup',
      ),
    ).toBeInTheDocument();
    expect(host.calls.find(({ command }) => command === 'workspace_restore')?.args).toEqual({
      token: 'token-notes.txt',
      acceptOtherProgramme: false,
    });
    expect(host.calls.filter(({ command }) => command === 'plugin:sql|select')).toHaveLength(listsBefore);
    expect(screen.queryByText('This operation is not connected in this UI preview.')).not.toBeInTheDocument();
  });

  it('exports every candidate of the workspace as CSV to the chosen file, quoted where a field needs it', async () => {
    const user = userEvent.setup();
    withWorkspaceDatabase(host);
    await services.candidates.create({
      name: 'Blast, check',
      parentA: 'GID_1',
      parentB: 'GID_2',
      tags: ['pilot'],
    });
    await services.candidates.create({ name: 'Yield "push"', parentA: 'GID_3', parentB: 'GID_4' });
    host.handle('dialog_save', (args) => ({
      token: 'token-csv',
      path: '/home/u/x',
      name: String(args.suggestedName),
    }));
    host.handle('dialog_write_text', () => ({ path: '/home/u/chosen.csv' }));
    renderSettings();

    await user.click(screen.getByRole('button', { name: 'Export workspace data' }));
    await user.click(await screen.findByRole('menuitem', { name: 'Export as CSV' }));
    expect(
      await within(card('Data and Storage')).findByText('Exported to /home/u/chosen.csv'),
    ).toBeInTheDocument();
    expect(host.calls.find(({ command }) => command === 'dialog_save')?.args).toMatchObject({
      suggestedName: expect.stringMatching(/^tandura-workspace-data-\d{4}-\d{2}-\d{2}\.csv$/),
      filters: [{ name: 'CSV (comma-separated values)', extensions: ['csv'] }],
    });
    const text = String(host.calls.find(({ command }) => command === 'dialog_write_text')?.args.text);
    const lines = text.split('\r\n');
    expect(lines[0]).toMatch(/^id,name,parent A,parent B,source,review status,tags,notes,/);
    // Two rows and the final line end; a comma or a quote in a field is quoted, its quotes doubled.
    expect(lines).toHaveLength(4);
    expect(text).toContain(',"Blast, check",GID_1,GID_2,manual,draft,pilot,');
    expect(text).toContain(',"Yield ""push""",GID_3,GID_4,manual,draft,,');
  });

  it('applies density, theme and language at once', async () => {
    const user = userEvent.setup();
    renderSettings();
    await user.click(screen.getByRole('radio', { name: 'Compact' }));
    expect(document.documentElement).toHaveAttribute('data-interface-density', 'compact');
    expect(screen.getByRole('radiogroup', { name: 'Interface density' })).toBeInTheDocument();
    await user.click(screen.getByRole('radio', { name: 'Dark' }));
    expect(document.documentElement).toHaveClass('dark');
    expect(localStorage.getItem('tandura-theme')).toBe('dark');

    await user.click(screen.getByRole('combobox', { name: 'Language preference' }));
    await user.click(await screen.findByRole('option', { name: 'Bahasa Indonesia' }));
    expect(localStorage.getItem('tandura-language')).toBe('indonesian');
    expect(screen.queryByRole('radio', { name: 'Compact' })).not.toBeInTheDocument();
    expect(screen.getByRole('radio', { name: 'Ringkas' })).toBeChecked();
  });
});
