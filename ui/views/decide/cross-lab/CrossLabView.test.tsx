// Cross Lab against a scripted engine: the phase machine, outdated answers, failure texts, saving and the snapshot.
import { act, configure, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { MemoryRouter, useNavigate, type NavigateFunction } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { EngineError, type PredictResult } from '@/engine/types';
import { CandidateNameConflictError, type CandidateInput } from '@/services/candidate-types';
import type { LineRecord } from '@/services/reference-types';
import { CrossLabView } from './CrossLabView';

// The machine running these may be busy: allow slow renders without asserting anything about speed.
configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 30000 });

const engine = vi.hoisted(() => ({ start: vi.fn(), historical: vi.fn(), predict: vi.fn() }));
const store = vi.hoisted(() => ({ create: vi.fn() }));
const lines = vi.hoisted(() => ({ list: [] as LineRecord[], fail: false }));

vi.mock('@/engine/engine-client', () => ({ getEngineClient: () => engine }));
vi.mock('@/engine/engine-error-text', () => ({
  engineErrorText: (failure: unknown) =>
    failure instanceof EngineError && failure.code === 'IPC_TIMEOUT'
      ? 'Local analysis timed out. Check the service or use the restart control.'
      : 'The local Tandura analysis service could not be loaded.',
}));
vi.mock('@/services/reference-service', () => ({
  referenceService: {
    allLines: () => (lines.fail ? Promise.reject(new Error('gone')) : Promise.resolve(lines.list)),
  },
}));
vi.mock('@/services/candidate-store', () => ({ getCandidateStore: () => ({ backend: 'test', ...store }) }));

function line(id: string, hasGenotype = true): LineRecord {
  return {
    id,
    name: '',
    hasGenotype,
    hasPhenotype: true,
    hasPedigree: false,
    phenotypeObservations: 0,
    knownParents: [],
    estimates: [],
  };
}

interface Deferred<T> {
  promise: Promise<T>;
  resolve: (value: T) => void;
  reject: (reason: unknown) => void;
}
function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

function prediction(a: string, b: string, gy = 4123.4567): PredictResult {
  return {
    bundle_version: 'final-v1',
    parent_ids: [a, b],
    predictions: {
      GY: { value: gy, units: 'kg/ha', note: 'kept' },
      DTF: { value: 98.25, units: 'days' },
      NO: { value: 5.5, units: 'modified SES IRRI rating points' },
      LB: { value: 3, units: 'SES IRRI rating points' },
    },
    is_historical_pair: false,
  };
}

let navigateTo: NavigateFunction;
function Navigator() {
  navigateTo = useNavigate();
  return null;
}

async function renderView(entry = '/cross-lab') {
  const user = userEvent.setup();
  render(
    <MemoryRouter initialEntries={[entry]}>
      <CrossLabView />
      <Navigator />
    </MemoryRouter>,
  );
  await screen.findByRole('textbox', { name: 'Parent A' });
  // The line list arrives asynchronously; wait until a typed id resolves.
  await act(async () => {});
  return user;
}

const slot = (letter: 'A' | 'B') => screen.getByRole('textbox', { name: `Parent ${letter}` });
const estimateCell = (trait: string) =>
  within(screen.getByRole('row', { name: new RegExp(trait) })).getAllByRole('cell')[1];

async function choosePair(user: ReturnType<typeof userEvent.setup>, a: string, b: string) {
  await user.clear(slot('A'));
  await user.type(slot('A'), a);
  await user.clear(slot('B'));
  await user.type(slot('B'), b);
  await user.keyboard('{Escape}');
}

beforeEach(() => {
  lines.fail = false;
  lines.list = [line('GID_1'), line('GID_2'), line('GID_3'), line('NOGENO_4', false)];
  engine.start.mockResolvedValue({});
  engine.historical.mockResolvedValue({ is_historical_pair: true });
  engine.predict.mockImplementation((a: string, b: string) => Promise.resolve(prediction(a, b)));
  store.create.mockImplementation((input: CandidateInput) => Promise.resolve({ id: 'x', ...input }));
});
afterEach(() => {
  vi.clearAllMocks();
  vi.restoreAllMocks();
});

describe('CrossLabView analysis', () => {
  it('asks the registry first and the model second, then shows grouped estimates with at most three decimals', async () => {
    const user = await renderView();
    await choosePair(user, 'gid_1', 'GID_2');
    await user.click(screen.getByRole('button', { name: 'Analyze Cross' }));

    expect(await screen.findByText('Analysis complete')).toBeInTheDocument();
    expect(engine.historical).toHaveBeenCalledWith('GID_1', 'GID_2');
    expect(engine.predict).toHaveBeenCalledWith('GID_1', 'GID_2');
    expect(engine.historical.mock.invocationCallOrder[0]).toBeLessThan(
      engine.predict.mock.invocationCallOrder[0],
    );
    expect(engine.start.mock.invocationCallOrder[0]).toBeLessThan(
      engine.historical.mock.invocationCallOrder[0],
    );
    expect(estimateCell('Grain Yield')).toHaveTextContent('4,123.457');
    expect(estimateCell('Days to Flowering')).toHaveTextContent('98.25');
    expect(screen.getByText('Recorded in historical registry')).toBeInTheDocument();
    expect(screen.getAllByText(/· Yes \(selected traits\)/)).toHaveLength(2);
  });

  it('drops the answers for a pair the breeder edited away and ignores clicks until the voided run ends', async () => {
    const lookup = deferred<{ is_historical_pair: boolean }>();
    engine.historical.mockReturnValueOnce(lookup.promise);
    const user = await renderView();
    await choosePair(user, 'GID_1', 'GID_2');
    await user.click(screen.getByRole('button', { name: 'Analyze Cross' }));
    expect(screen.getByRole('button', { name: 'Analyzing…' })).toBeDisabled();

    await user.type(slot('B'), '{Backspace}3');
    await user.keyboard('{Escape}');
    const analyze = screen.getByRole('button', { name: 'Analyze Cross' });
    expect(analyze).toBeEnabled();
    await user.click(analyze);
    expect(engine.historical).toHaveBeenCalledTimes(1);

    await act(async () => lookup.resolve({ is_historical_pair: true }));
    expect(engine.predict).not.toHaveBeenCalled();
    expect(screen.getByText('Unknown · Not yet checked')).toBeInTheDocument();
    expect(estimateCell('Grain Yield')).toHaveTextContent('—');
    expect(
      screen.getByText('Run “Analyze Cross” to populate estimates for this parent pair.'),
    ).toBeInTheDocument();

    await user.click(screen.getByRole('button', { name: 'Analyze Cross' }));
    expect(await screen.findByText('Analysis complete')).toBeInTheDocument();
    expect(engine.predict).toHaveBeenLastCalledWith('GID_1', 'GID_3');
  });

  it('keeps the historical answer when the prediction fails and shows the mapped failure text', async () => {
    engine.predict.mockRejectedValueOnce(new EngineError('IPC_TIMEOUT', 'Sidecar response timeout'));
    const user = await renderView();
    await choosePair(user, 'GID_1', 'GID_2');
    await user.click(screen.getByRole('button', { name: 'Analyze Cross' }));

    expect(await screen.findByRole('button', { name: 'Retry Analysis' })).toBeEnabled();
    expect(screen.getByRole('alert')).toHaveTextContent(
      'Local analysis timed out. Check the service or use the restart control.',
    );
    expect(screen.queryByText('Sidecar response timeout')).toBeNull();
    expect(screen.getByText('Analysis failed · no results available.')).toBeInTheDocument();
    expect(screen.getByText('Unable to complete local inference.')).toBeInTheDocument();
    expect(screen.getByText('Recorded in historical registry')).toBeInTheDocument();
    expect(screen.getAllByText(/· Not verified for all traits/)).toHaveLength(2);
    expect(screen.getByRole('button', { name: 'Save Candidate' })).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Add Research Note' })).toBeDisabled();

    // The message stays through edits until the next run starts.
    await user.type(slot('B'), '{Backspace}3');
    expect(screen.getByRole('alert')).toHaveTextContent('Local analysis timed out.');
    await user.keyboard('{Escape}');
    await user.click(screen.getByRole('button', { name: 'Analyze Cross' }));
    expect(await screen.findByText('Analysis complete')).toBeInTheDocument();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it.each([
    ['the engine will not start', 'start', 'Unknown · Not yet checked'],
    ['the registry lookup fails', 'historical', 'Unknown · Not yet checked'],
    ['the prediction is refused', 'predict', 'Recorded in historical registry'],
  ] as const)('reports the general text when %s', async (_name, step, record) => {
    engine[step].mockRejectedValueOnce(new EngineError('PROCESS_UNAVAILABLE', 'Explicit restart required'));
    const user = await renderView();
    await choosePair(user, 'GID_1', 'GID_2');
    await user.click(screen.getByRole('button', { name: 'Analyze Cross' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'The local Tandura analysis service could not be loaded.',
    );
    expect(screen.getByText(record)).toBeInTheDocument();
    expect(estimateCell('Leaf Blast')).toHaveTextContent('—');
  });
});

describe('CrossLabView slots', () => {
  it.each([
    ['GID_1', 'gid_1', 'conflict'],
    ['nowhere', 'NOWHERE', 'conflict'],
    ['GID_1', 'NOGENO_4', 'gap B'],
    ['NOGENO_4', '', 'gap A'],
    ['GID_9', 'GID_2', 'not found'],
  ])('with %j and %j the analysis stays disabled (%s)', async (a, b, reason) => {
    const user = await renderView();
    await choosePair(user, a, b || ' ');
    expect(screen.getByRole('button', { name: 'Analyze Cross' })).toBeDisabled();
    if (reason === 'conflict') {
      expect(screen.getByText('Parent B is the same line as Parent A.')).toBeInTheDocument();
      expect(screen.getByText('Choose two distinct lines to continue.')).toBeInTheDocument();
      expect(slot('A')).not.toHaveAttribute('aria-invalid');
    } else if (reason === 'not found') {
      expect(screen.getByText('Line not found in the local dataset.')).toBeInTheDocument();
    } else {
      const parent = reason === 'gap A' ? 'Parent A' : 'Parent B';
      expect(
        screen.getByText(
          `No genotype data available for ${parent}. Trait estimation is unavailable until genotypes are recorded.`,
        ),
      ).toBeInTheDocument();
    }
  });

  it('suggests matching lines in dataset order and fills the slot with the chosen id', async () => {
    const user = await renderView();
    await user.type(slot('A'), 'gid');
    const list = screen.getByRole('listbox', { name: 'Parent A suggestions' });
    expect(
      within(list)
        .getAllByRole('option')
        .map((o) => o.textContent),
    ).toEqual(['GID_1Genotype · Phenotype', 'GID_2Genotype · Phenotype', 'GID_3Genotype · Phenotype']);
    await user.click(within(list).getByText('GID_2'));
    expect(slot('A')).toHaveValue('GID_2');
    expect(screen.queryByRole('listbox')).toBeNull();
    await user.type(slot('B'), 'zz');
    expect(screen.getByRole('listbox', { name: 'Parent B suggestions' })).toHaveTextContent(
      'No lines match “zz”.',
    );
  });

  it('takes a and b from the query on mount and on every change, dropping any result', async () => {
    const user = await renderView('/cross-lab?a=gid_1&b=GID_2');
    expect(slot('A')).toHaveValue('gid_1');
    await user.click(screen.getByRole('button', { name: 'Analyze Cross' }));
    expect(await screen.findByText('Analysis complete')).toBeInTheDocument();

    await act(async () => navigateTo('/cross-lab?b=' + encodeURIComponent('GID_3')));
    expect(slot('A')).toHaveValue('gid_1');
    expect(slot('B')).toHaveValue('GID_3');
    expect(screen.queryByText('Analysis complete')).toBeNull();
    expect(estimateCell('Grain Yield')).toHaveTextContent('—');
    expect(screen.getByRole('button', { name: 'Save Candidate' })).toBeDisabled();
  });

  it('treats the list as empty when it cannot be loaded', async () => {
    lines.fail = true;
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await renderView('/cross-lab?a=GID_1&b=GID_2');
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'Local Tandura data or services could not be loaded.',
    );
    expect(screen.getAllByText('Line not found in the local dataset.')).toHaveLength(2);
    expect(screen.getByRole('button', { name: 'Analyze Cross' })).toBeDisabled();
  });

  it('empties both slots on Reset', async () => {
    const user = await renderView('/cross-lab?a=GID_1&b=GID_2');
    await user.click(screen.getByRole('button', { name: 'Reset' }));
    expect(slot('A')).toHaveValue('');
    expect(slot('B')).toHaveValue('');
    expect(screen.getByText('No cross selected yet.')).toBeInTheDocument();
  });
});

describe('CrossLabView saving', () => {
  async function analysed() {
    engine.predict.mockImplementation((a: string, b: string) =>
      Promise.resolve({ ...prediction(a.toLowerCase(), b.toLowerCase()), is_historical_pair: true }),
    );
    const user = await renderView('/cross-lab?a=gid_1&b=gid_2');
    await user.click(screen.getByRole('button', { name: 'Analyze Cross' }));
    await user.click(await screen.findByRole('button', { name: 'Save Candidate' }));
    return user;
  }

  it('saves exactly what the engine answered, with the dialog defaults', async () => {
    const user = await analysed();
    const dialog = screen.getByRole('dialog', { name: 'Save Cross Candidate' });
    expect(within(dialog).getByRole('textbox', { name: 'Candidate name' })).toHaveValue('GID_1 × GID_2');
    await user.type(within(dialog).getByRole('textbox', { name: 'Add tag' }), ' pilot {Enter}');
    await user.type(within(dialog).getByRole('textbox', { name: 'Add tag' }), 'Pilot ');
    await user.click(within(dialog).getByRole('button', { name: 'Add' }));
    await user.click(within(dialog).getByRole('button', { name: 'For Review' }));
    await user.type(within(dialog).getByRole('textbox', { name: 'Research notes' }), 'worth a look');
    await user.click(within(dialog).getByRole('button', { name: 'Save Candidate' }));

    expect(screen.queryByRole('dialog')).toBeNull();
    expect(store.create).toHaveBeenCalledTimes(1);
    const input = store.create.mock.calls[0][0] as CandidateInput;
    expect(input).toEqual({
      name: 'GID_1 × GID_2',
      parentA: 'gid_1',
      parentB: 'gid_2',
      notes: 'worth a look',
      source: 'cross-lab',
      reviewStatus: 'review',
      tags: ['pilot', 'Pilot'],
      analysis: {
        bundleVersion: 'final-v1',
        predictions: prediction('gid_1', 'gid_2').predictions,
        isHistoricalPair: true,
      },
    });
    expect(Object.keys(input.analysis!)).toEqual(['bundleVersion', 'predictions', 'isHistoricalPair']);
    expect(screen.getByText('Analysis complete')).toBeInTheDocument();
  });

  it.each([
    [new CandidateNameConflictError('GID_1 × GID_2'), 'A candidate named "GID_1 × GID_2" already exists.'],
    [
      new Error('Candidate name must not be empty.'),
      'Could not save candidate. Candidate name must not be empty.',
    ],
  ])('keeps the dialog open with its fields when the store refuses (%s)', async (failure, text) => {
    store.create.mockRejectedValueOnce(failure);
    const user = await analysed();
    const dialog = screen.getByRole('dialog', { name: 'Save Cross Candidate' });
    await user.click(within(dialog).getByRole('button', { name: 'Remove tag pilot' }));
    await user.click(within(dialog).getByRole('button', { name: 'Save Candidate' }));
    expect(await within(dialog).findByRole('alert')).toHaveTextContent(text);
    expect(within(dialog).getByRole('textbox', { name: 'Candidate name' })).toHaveValue('GID_1 × GID_2');
    expect(within(dialog).getByRole('button', { name: 'Save Candidate' })).toBeEnabled();
  });
});
