// The start-up gate with fake services: live ticks, first failure by stage order, retry through restart.
import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { EngineError } from '@/engine/types';
import { StartupGate, type StartupServices } from './StartupGate';

interface Deferred {
  promise: Promise<unknown>;
  resolve: (value?: unknown) => void;
  reject: (reason: unknown) => void;
}

function deferred(): Deferred {
  let resolve!: (value?: unknown) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/** Services whose every call hands out a fresh promise the test settles by hand. */
function manualServices() {
  const calls: Record<keyof StartupServices, Deferred[]> = {
    loadData: [],
    startEngine: [],
    restartEngine: [],
    openWorkspace: [],
  };
  const make = (name: keyof StartupServices) =>
    vi.fn(() => {
      const call = deferred();
      calls[name].push(call);
      return call.promise;
    });
  const services: StartupServices = {
    loadData: make('loadData'),
    startEngine: make('startEngine'),
    restartEngine: make('restartEngine'),
    openWorkspace: make('openWorkspace'),
  };
  return { services, calls };
}

const settle = () => act(async () => {});

function stageLine(label: string) {
  return screen.getByText(label).closest('li')!;
}

function renderGate(services: StartupServices, hostMode = true) {
  return render(
    <StartupGate hostMode={hostMode} services={services}>
      <p>Routed view</p>
    </StartupGate>,
  );
}

afterEach(() => vi.restoreAllMocks());

describe('StartupGate', () => {
  it('ticks each stage as its own operation finishes and opens after the last one', async () => {
    const { services, calls } = manualServices();
    renderGate(services);
    const list = screen.getByRole('list');
    expect(list).toHaveAttribute('aria-live', 'polite');
    expect(
      within(list)
        .getAllByRole('listitem')
        .map((item) => item.dataset.stage),
    ).toEqual(['data', 'analysis', 'workspace']);

    calls.openWorkspace[0].resolve();
    await settle();
    expect(within(stageLine('Opening your workspace')).getByText('Ready')).toBeInTheDocument();
    expect(within(stageLine('Loading rice breeding data')).queryByText('Ready')).toBeNull();

    calls.startEngine[0].resolve();
    await settle();
    expect(within(stageLine('Preparing local analysis')).getByText('Ready')).toBeInTheDocument();
    expect(screen.queryByText('Routed view')).toBeNull();

    calls.loadData[0].resolve();
    await settle();
    expect(screen.getByText('Routed view')).toBeInTheDocument();
    expect(screen.queryByText('Getting Tandura ready')).toBeNull();
  });

  it('reports the first failed stage in stage order once all have settled, then retries the engine through restart', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { services, calls } = manualServices();
    renderGate(services);

    calls.openWorkspace[0].reject(new Error('workspace broke'));
    calls.startEngine[0].reject(new EngineError('IPC_TIMEOUT', 'metadata timed out'));
    await settle();
    // The data stage is still running: nothing is reported yet.
    expect(screen.queryByRole('alert')).toBeNull();

    calls.loadData[0].resolve();
    await settle();
    expect(screen.getByRole('alert')).toHaveTextContent(
      'Local analysis timed out. Check the service or use the restart control.',
    );
    expect(error).toHaveBeenCalledWith('Tandura desktop startup', expect.any(EngineError));
    expect(within(stageLine('Loading rice breeding data')).getByText('Ready')).toBeInTheDocument();
    expect(stageLine('Preparing local analysis').querySelector('.animate-spin')).toBeNull();

    await userEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.queryByText('Ready')).toBeNull();
    expect(services.startEngine).toHaveBeenCalledTimes(2);
    expect(services.restartEngine).not.toHaveBeenCalled();

    calls.startEngine[1].reject(new EngineError('ENGINE_NOT_RUNNING', 'restart required'));
    await settle();
    expect(services.restartEngine).toHaveBeenCalledTimes(1);
    calls.restartEngine[0].resolve();
    calls.loadData[1].resolve();
    calls.openWorkspace[1].resolve();
    await settle();
    expect(screen.getByText('Routed view')).toBeInTheDocument();
  });

  it.each([
    ['data and workspace fail', ['loadData', 'openWorkspace'], 'data'],
    ['analysis and workspace fail', ['startEngine', 'openWorkspace'], 'analysis'],
  ] as const)('when %s, only the first in stage order is reported', async (_name, failing, reported) => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { services, calls } = manualServices();
    renderGate(services);
    const names = ['loadData', 'startEngine', 'openWorkspace'] as const;
    // Settle the later stage first so completion order cannot decide the report.
    for (const name of [...names].reverse()) {
      if ((failing as readonly string[]).includes(name)) calls[name][0].reject(new Error(`${name} failed`));
      else calls[name][0].resolve();
    }
    await settle();
    const stageOf = { data: 'loadData', analysis: 'startEngine' } as const;
    expect(logged).toHaveBeenCalledWith(
      'Tandura desktop startup',
      expect.objectContaining({ message: `${stageOf[reported]} failed` }),
    );
    expect(screen.getByRole('alert')).toHaveTextContent(
      'The local Tandura analysis service could not be loaded.',
    );
    expect(screen.getByRole('button', { name: 'Try again' })).toBeInTheDocument();
  });

  it('shows the routed view at once without a host and runs no stage', () => {
    const { services } = manualServices();
    renderGate(services, false);
    expect(screen.getByText('Routed view')).toBeInTheDocument();
    expect(screen.queryByText('Getting Tandura ready')).toBeNull();
    expect(services.loadData).not.toHaveBeenCalled();
    expect(services.startEngine).not.toHaveBeenCalled();
  });
});
