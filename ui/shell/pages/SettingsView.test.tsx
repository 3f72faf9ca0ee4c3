// Settings against a fake engine and host: loaded and failed rows, one engine action at a time, notes and preferences.
import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { ThemeProvider } from 'next-themes';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { EngineError } from '@/engine/types';
import { InterfaceDensityProvider } from '@/i18n/density';
import { LanguageProvider } from '@/i18n/language';
import { SettingsView } from './SettingsView';

vi.setConfig({ testTimeout: 20_000 });

const engine = vi.hoisted(() => ({ start: vi.fn(), health: vi.fn(), restart: vi.fn() }));
const host = vi.hoisted(() => ({ invoke: vi.fn(), channel: vi.fn() }));
vi.mock('@/engine/engine-client', () => ({ getEngineClient: () => engine }));
vi.mock('@/services/host', () => ({ getHost: () => host, isHostMode: () => true }));

const METADATA = { bundle_version: 'final-v1' };

function renderSettings() {
  return render(
    <ThemeProvider attribute="class" defaultTheme="light" storageKey="tandura-theme" enableSystem>
      <InterfaceDensityProvider>
        <LanguageProvider>
          <SettingsView />
        </LanguageProvider>
      </InterfaceDensityProvider>
    </ThemeProvider>,
  );
}

const card = (title: string) =>
  screen.getByRole('heading', { name: title }).closest('[data-slot=card]') as HTMLElement;

beforeEach(() => {
  engine.start.mockReset().mockResolvedValue(METADATA);
  engine.health.mockReset().mockResolvedValue(METADATA);
  engine.restart.mockReset().mockResolvedValue(METADATA);
  host.invoke
    .mockReset()
    .mockImplementation((cmd: string, args?: { directory?: string; paths?: string[] }) => {
      if (cmd === 'plugin:path|resolve_directory')
        return Promise.resolve(
          args?.directory === 'AppConfig' ? '/home/u/.config/com.tandura.desktop' : '/opt/tandura',
        );
      if (cmd === 'plugin:path|join') return Promise.resolve(args!.paths!.join('/'));
      if (cmd === 'plugin:app|version') return Promise.resolve('0.1.1');
      return Promise.reject(`unexpected ${cmd}`);
    });
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  localStorage.clear();
});

describe('SettingsView', () => {
  it('fills every loaded row from the engine and the host', async () => {
    renderSettings();
    const engineCard = card('Inference Engine');
    expect(within(engineCard).getByText('Not checked')).toBeInTheDocument();
    expect(
      await within(engineCard).findByText('/opt/tandura/_internal/bundles/final-v1'),
    ).toBeInTheDocument();
    expect(within(engineCard).getByText('Verified by final-v1 loader')).toBeInTheDocument();
    expect(within(engineCard).getByText('Available - offline')).toBeInTheDocument();
    expect(
      within(card('Data and Storage')).getByText('/home/u/.config/com.tandura.desktop'),
    ).toBeInTheDocument();
    expect(within(card('Application')).getByText('0.1.1')).toBeInTheDocument();
  });

  it('shows the load failure, and a restart brings the engine back with the ready message and fresh rows', async () => {
    engine.start.mockImplementationOnce(() =>
      Promise.reject(new EngineError('PROCESS_UNAVAILABLE', 'Explicit restart required')),
    );
    const user = userEvent.setup();
    renderSettings();
    const engineCard = card('Inference Engine');
    expect(await within(engineCard).findByRole('alert')).toHaveTextContent(
      'Local Tandura data or services could not be loaded.',
    );
    expect(within(engineCard).getAllByText('Unavailable').length).toBeGreaterThan(0);

    await user.click(within(engineCard).getByRole('button', { name: 'Restart local analysis' }));
    expect(engine.restart).toHaveBeenCalledTimes(1);
    expect(await within(engineCard).findByText('Verified by final-v1 loader')).toBeInTheDocument();
    expect(within(engineCard).getByRole('status')).toHaveTextContent(
      'The final-v1 service is ready. Bundle integrity was verified during loading.',
    );
    expect(within(engineCard).queryByRole('alert')).not.toBeInTheDocument();
  });

  it('runs one health check for two quick presses and disables the engine buttons meanwhile', async () => {
    let finish!: (value: unknown) => void;
    engine.health.mockImplementation(() => new Promise((resolve) => (finish = resolve)));
    renderSettings();
    const engineCard = card('Inference Engine');
    await within(engineCard).findByText('Verified by final-v1 loader');
    const check = within(engineCard).getByRole('button', { name: 'Check' });
    act(() => {
      check.click();
      check.click();
    });
    expect(engine.health).toHaveBeenCalledTimes(1);
    expect(within(engineCard).getByRole('button', { name: 'Checking...' })).toBeDisabled();
    expect(within(engineCard).getByRole('button', { name: 'Restart local analysis' })).toBeDisabled();
    await act(async () => finish(METADATA));
    expect(within(engineCard).getByRole('button', { name: 'Test inference connection' })).toBeEnabled();
  });

  it('reports a failed check with the engine message table and keeps the loaded rows', async () => {
    engine.health.mockImplementation(() =>
      Promise.reject(new EngineError('IPC_TIMEOUT', 'Sidecar response timeout')),
    );
    const user = userEvent.setup();
    renderSettings();
    const engineCard = card('Inference Engine');
    await within(engineCard).findByText('Verified by final-v1 loader');
    await user.click(within(engineCard).getByRole('button', { name: 'Test inference connection' }));
    expect(
      await within(engineCard).findByText(
        'Local analysis timed out. Check the service or use the restart control.',
      ),
    ).toBeInTheDocument();
    expect(within(engineCard).getByText('Verified by final-v1 loader')).toBeInTheDocument();
  });

  it('moves the not-connected note between the storage and application cards', async () => {
    const user = userEvent.setup();
    renderSettings();
    const note = 'This operation is not connected in this UI preview.';
    await user.click(screen.getByRole('button', { name: 'Restore backup' }));
    expect(within(card('Data and Storage')).getByText(note)).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Export logs' }));
    expect(within(card('Application')).getByText(note)).toBeInTheDocument();
    expect(within(card('Data and Storage')).queryByText(note)).not.toBeInTheDocument();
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
