// Breed Designer against a scripted engine and store: pool, validation, clamping, outdated answers and row saves.
import { act, configure, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { EngineError, type EngineMetadata, type RankResult } from '@/engine/types';
import { CandidateNameConflictError, type CandidateInput } from '@/services/candidate-types';
import type { LineRecord } from '@/services/reference-types';
import { BreedDesignerView } from './BreedDesignerView';

// The machine running these may be busy: allow slow renders without asserting anything about speed.
configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 30000 });

const engine = vi.hoisted(() => ({ start: vi.fn(), rank: vi.fn() }));
const store = vi.hoisted(() => ({ create: vi.fn(), names: new Set<string>() }));
const data = vi.hoisted(() => ({ lines: [] as LineRecord[] }));

vi.mock('@/engine/engine-client', () => ({
  getEngineClient: () => ({ start: engine.start }),
  rankParentPairs: engine.rank,
}));
vi.mock('@/engine/engine-error-text', () => ({
  engineErrorText: (failure: unknown) =>
    failure instanceof EngineError && failure.code === 'WEIGHTS_INVALID'
      ? 'Each selected trait must have a positive numeric weight.'
      : 'The local Tandura analysis service could not be loaded.',
}));
vi.mock('@/services/reference-service', () => ({
  referenceService: { allLines: () => Promise.resolve(data.lines) },
}));
vi.mock('@/services/candidate-store', () => ({
  getCandidateStore: () => ({ backend: 'test', create: store.create }),
}));

function line(id: string, hasGenotype = true): LineRecord {
  return {
    id,
    name: '',
    hasGenotype,
    hasPhenotype: true,
    hasPedigree: true,
    phenotypeObservations: 0,
    knownParents: [],
    estimates: [],
  };
}

function metadata(gy: string[], dtf: string[]): EngineMetadata {
  const entry = (ids: string[]) => ({ training_parent_ids: ids });
  return {
    traits: { GY: entry(gy), DTF: entry(dtf), NO: entry(gy), LB: entry([]) },
  } as unknown as EngineMetadata;
}

/** Ranks in pool order, as many pairs as the limit allows. */
function ranked(
  ids: string[],
  objectives: Record<string, string>,
  weights: Record<string, number>,
  limit: number,
) {
  const candidates = [];
  for (let i = 0; i < ids.length; i++)
    for (let j = i + 1; j < ids.length; j++)
      candidates.push({
        parent_ids: [ids[i], ids[j]],
        predictions: Object.fromEntries(
          Object.keys(objectives).map((c) => [c, { value: 10.126, units: 'days' }]),
        ),
        application_prioritization_score: 0.98765,
      });
  return {
    bundle_version: 'final-v1',
    objectives,
    weights,
    eligible_candidate_count: candidates.length,
    candidates: candidates.slice(0, limit),
  } as unknown as RankResult;
}

async function renderView() {
  const user = userEvent.setup();
  render(
    <MemoryRouter>
      <BreedDesignerView />
    </MemoryRouter>,
  );
  await waitFor(() => expect(screen.getByRole('button', { name: 'Generate Candidate Pairs' })).toBeEnabled());
  return user;
}

const weightField = (code: string) => screen.getByRole('spinbutton', { name: `${code} weight` });
const generateButton = () => screen.getByRole('button', { name: /Generate Candidate Pairs|Analyzing…/ });
const poolSize = () =>
  screen.getByText((_, element) => element?.tagName === 'P' && element.textContent!.startsWith('Selected:'))
    .textContent;

async function choose(user: ReturnType<typeof userEvent.setup>, trigger: string, option: string) {
  await user.click(screen.getByRole('combobox', { name: trigger }));
  await user.click(await screen.findByRole('option', { name: option }));
}

beforeEach(() => {
  data.lines = [line('L1'), line('L2'), line('U3', false), line('L4'), line('X5')];
  engine.start.mockResolvedValue(metadata(['L4', 'L1', 'L2', 'U3'], ['L1', 'L2', 'U3']));
  engine.rank.mockImplementation((ids, objectives, weights, limit) =>
    Promise.resolve(ranked(ids, objectives, weights, limit)),
  );
  store.names.clear();
  store.create.mockImplementation((input: CandidateInput) => {
    if (store.names.has(input.name.toLowerCase()))
      return Promise.reject(new CandidateNameConflictError(input.name));
    store.names.add(input.name.toLowerCase());
    return Promise.resolve({ id: input.name, ...input });
  });
});
afterEach(() => {
  vi.clearAllMocks();
  vi.restoreAllMocks();
});

describe('BreedDesignerView pool and validation', () => {
  it('keeps genotyped training parents of every weighted trait, in dataset order, under the filters', async () => {
    const user = await renderView();
    expect(poolSize()).toBe('Selected: 3 lines');
    await choose(user, 'Genotype availability', 'Any');
    expect(poolSize()).toBe('Selected: 4 lines');
    expect(screen.getByText('Genotype: Any')).toBeInTheDocument();
    expect(screen.getByText('3 of 4')).toBeInTheDocument();

    await user.clear(weightField('DTF'));
    await user.type(weightField('DTF'), '0.5');
    expect(poolSize()).toBe('Selected: 3 lines');
    await user.type(screen.getByRole('textbox', { name: 'Search parent lines' }), ' l ');
    expect(poolSize()).toBe('Selected: 2 lines');
  });

  it.each([
    [
      'DTF weighted without a priority, even with a tiny pool',
      { DTF: '0.5' },
      'zz',
      'Select a flowering time priority: earlier or later flowering.',
    ],
    [
      'no trait weighted, the pool reading 0',
      { GY: '' },
      '',
      'Select at least one trait with a positive weight.',
    ],
    [
      'a negative weight counting as 0',
      { GY: '-2' },
      '',
      'Select at least one trait with a positive weight.',
    ],
    ['a one-line pool', {}, 'L4', 'Select at least two eligible parents.'],
  ])('refuses to rank with %s', async (_name, weights: Record<string, string>, search, message) => {
    const user = await renderView();
    if (search) await user.type(screen.getByRole('textbox', { name: 'Search parent lines' }), search);
    for (const [code, value] of Object.entries(weights)) {
      await user.clear(weightField(code));
      if (value) await user.type(weightField(code), value);
    }
    await user.click(generateButton());
    expect(screen.getByRole('alert')).toHaveTextContent(message);
    expect(engine.rank).not.toHaveBeenCalled();
    if (message.startsWith('Select at least one')) expect(poolSize()).toBe('Selected: 0 lines');
  });

  it('sends the pool in order with objectives for the weighted traits and a limit of at most 500', async () => {
    const user = await renderView();
    await user.clear(weightField('DTF'));
    await user.type(weightField('DTF'), '2');
    await choose(user, 'DTF priority', 'Later flowering');
    const max = screen.getByRole('spinbutton', { name: 'Maximum candidate count' });
    await user.clear(max);
    expect(screen.getByText(/of max/).textContent).toBe('0 of max 1');
    await user.type(max, '600');
    await user.click(generateButton());

    expect(engine.rank).toHaveBeenCalledWith(
      ['L1', 'L2'],
      { GY: 'maximize', DTF: 'maximize' },
      { GY: 1, DTF: 2 },
      500,
    );
    expect(await screen.findByText('1 of max 600')).toBeInTheDocument();
    expect(
      screen.getByText('eligible unrecorded pairs | authoritative ranking order').parentElement,
    ).toHaveTextContent(/^1 eligible/);
  });

  it('shows the mapped text when the engine refuses the ranking and keeps earlier results', async () => {
    const user = await renderView();
    await user.click(generateButton());
    expect(await screen.findByText('C-003')).toBeInTheDocument();
    engine.rank.mockRejectedValueOnce(new EngineError('WEIGHTS_INVALID', 'bad weights'));
    await user.click(generateButton());
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'Each selected trait must have a positive numeric weight.',
    );
    expect(screen.getByText('C-003')).toBeInTheDocument();
  });
});

describe('BreedDesignerView ranking', () => {
  it('keeps generation disabled and the pool empty when the engine will not start', async () => {
    engine.start.mockRejectedValue(new EngineError('PROCESS_UNAVAILABLE', 'Explicit restart required'));
    vi.spyOn(console, 'error').mockImplementation(() => {});
    render(
      <MemoryRouter>
        <BreedDesignerView />
      </MemoryRouter>,
    );
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'Local Tandura data or services could not be loaded.',
    );
    expect(screen.queryByText('Loading analysis services and local data...')).toBeNull();
    expect(generateButton()).toBeDisabled();
    expect(poolSize()).toBe('Selected: 0 lines');
  });

  it('drops an answer that arrives after a filter change and stays busy until it has ended', async () => {
    let answer!: (result: RankResult) => void;
    engine.rank.mockImplementationOnce(
      (ids, objectives, weights, limit) =>
        new Promise<RankResult>(
          (resolve) => (answer = () => resolve(ranked(ids, objectives, weights, limit))),
        ),
    );
    const user = await renderView();
    await user.click(generateButton());
    expect(generateButton()).toHaveTextContent('Analyzing…');
    expect(weightField('GY')).toBeDisabled();

    await choose(user, 'Genotype availability', 'Any');
    expect(generateButton()).toHaveTextContent('Analyzing…');
    await act(async () => answer(undefined as unknown as RankResult));
    expect(screen.getByText('Generate candidate pairs to see results.')).toBeInTheDocument();
    expect(screen.queryByText('C-001')).toBeNull();
    expect(generateButton()).toHaveTextContent('Generate Candidate Pairs');
  });

  it('lists each ranked pair with its score, prediction lines and fixed cells', async () => {
    const user = await renderView();
    await user.click(generateButton());
    const row = (await screen.findByText('C-001')).closest<HTMLElement>('[role=row]')!;
    expect(row).toHaveTextContent('Prioritization Score: 0.9877');
    expect(row).toHaveTextContent('GY: 10.13 days');
    expect(
      within(row)
        .getAllByRole('cell')
        .map((c) => c.textContent),
    ).toEqual([
      expect.stringContaining('C-001'),
      'L1',
      'L2',
      'Both',
      'Not recorded',
      'Pending',
      'Open in Cross Lab·Save·Add',
    ]);
    expect(within(row).getByRole('link', { name: 'Open in Cross Lab' })).toHaveAttribute(
      'href',
      '/cross-lab?a=L1&b=L2',
    );
  });

  it('ends up showing every returned pair, up to the maximum count', async () => {
    const ids = Array.from({ length: 12 }, (_, i) => `P${i}`);
    data.lines = ids.map((id) => line(id));
    engine.start.mockResolvedValue(metadata(ids, ids));
    const user = await renderView();
    await user.click(generateButton());
    expect(await screen.findByText('C-050')).toBeInTheDocument();
    expect(screen.getAllByRole('row')).toHaveLength(51);
    expect(screen.getByText('66', { exact: false }).textContent).toBe('66');
  });
});

describe('BreedDesignerView row saves', () => {
  it('saves, adds a second candidate for the same pair and turns a repeated save into a conflict', async () => {
    const user = await renderView();
    await user.click(generateButton());
    const row = (await screen.findByText('C-002')).closest<HTMLElement>('[role=row]')!;
    await user.click(within(row).getByRole('button', { name: 'Save' }));
    expect(await within(row).findByRole('button', { name: 'Saved' })).toBeEnabled();
    expect(screen.getByRole('link', { name: 'Candidate Workspace' })).toHaveAttribute('href', '/candidates');

    await user.click(within(row).getByRole('button', { name: 'Add' }));
    await user.click(within(row).getByRole('button', { name: 'Saved' }));
    expect(await within(row).findByRole('button', { name: 'Conflict' })).toBeInTheDocument();
    expect(screen.getByRole('alert')).toHaveTextContent('A candidate named "L1 × L4" already exists.');
    expect(store.create.mock.calls.map(([input]) => [input.name, input.tags])).toEqual([
      ['L1 × L4', ['save']],
      ['L1 × L4 (C-002)', ['add']],
      ['L1 × L4', ['save']],
    ]);
    expect(store.create.mock.calls[0][0]).toMatchObject({
      source: 'breed-designer',
      reviewStatus: 'draft',
      notes: 'Generated by Breed Designer · candidate C-002. Genotype: Both. Historical: Not recorded.',
      analysis: { bundleVersion: 'final-v1', applicationScore: 0.98765, isHistoricalPair: false },
    });

    // A new set of rows starts every row at "Save" again, without the old message.
    await user.click(generateButton());
    await act(async () => {});
    const fresh = screen.getByText('C-002').closest<HTMLElement>('[role=row]')!;
    expect(within(fresh).getByRole('button', { name: 'Save' })).toBeInTheDocument();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('returns a row to "Save" with the store message when saving fails otherwise, leaving other rows alone', async () => {
    let fail!: (reason: unknown) => void;
    store.create.mockImplementationOnce(() => new Promise((_resolve, reject) => (fail = reject)));
    const user = await renderView();
    await user.click(generateButton());
    const row = (await screen.findByText('C-001')).closest<HTMLElement>('[role=row]')!;
    await user.click(within(row).getByRole('button', { name: 'Save' }));
    expect(within(row).getByRole('button', { name: 'Saving…' })).toBeDisabled();
    expect(within(row).getByRole('button', { name: 'Add' })).toBeDisabled();
    const other = screen.getByText('C-003').closest<HTMLElement>('[role=row]')!;
    expect(within(other).getByRole('button', { name: 'Add' })).toBeEnabled();

    await act(async () => fail(new Error('database is locked')));
    expect(within(row).getByRole('button', { name: 'Save' })).toBeEnabled();
    expect(screen.getByRole('alert')).toHaveTextContent('Could not save candidate. database is locked');
  });
});
