// Breed Designer over real services and a fake host with a scripted engine: pool, validation, clamping,
// outdated answers and row saves.
import { act, cleanup, configure, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Services } from '@/services/services';
import {
  EngineRefusal,
  engineMetadata,
  withFakeEngine,
  type EngineRequestLine,
  type FakeEngine,
} from '@/test-support/fake-engine';
import { fakeHost, type FakeHost } from '@/test-support/fake-host';
import { withWorkspaceDatabase } from '@/test-support/fake-workspace-database';
import {
  importedProgramme,
  lineRecord,
  servicesOver,
  withActiveProgramme,
  withReferenceData,
  withServices,
} from '@/test-support/services';
import { BREED_DESIGNER_POOL_IDS } from '../../shared/view-state-keys';
import { BreedDesignerView } from './BreedDesignerView';

// The machine running these may be busy: allow slow renders without asserting anything about speed.
configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 30000 });

/** Every pair of the pool in the order the engine lists them, each line with every later one. */
function poolPairs(pool: readonly string[]): [string, string][] {
  return pool.flatMap((a, i) => pool.slice(i + 1).map((b): [string, string] => [a, b]));
}

/** Ranks the pool's pairs in their order, as many as the limit allows. */
function ranked(request: EngineRequestLine) {
  const pairs = poolPairs(request.pool as string[]);
  const objectives = request.objectives as Record<string, string>;
  return {
    bundle_version: 'final-v1',
    objectives,
    weights: request.weights,
    criterion: request.criterion ?? 'mean',
    selected_fraction: 0.1,
    max_uses_per_parent: request.max_uses_per_parent ?? null,
    eligible_candidate_count: pairs.length,
    candidates: pairs.slice(0, Number(request.limit)).map((pair) => ({
      parent_ids: pair,
      predictions: Object.fromEntries(
        Object.keys(objectives).map((c) => [
          c,
          {
            value: 10.126,
            units: 'days',
            ...(request.criterion === 'usefulness' && { progeny_sd: 1.2, usefulness: 12.232 }),
          },
        ]),
      ),
      application_prioritization_score: 0.98765,
    })),
  };
}

/** Predicts each requested trait, as the engine answers for a single pair. */
function predicted(request: EngineRequestLine) {
  const traits = request.traits as string[];
  return {
    bundle_version: 'final-v1',
    parent_ids: [request.parent_a, request.parent_b],
    predictions: Object.fromEntries(
      traits.map((code) => [code, { value: 77.5, units: 'days', progeny_sd: 2.5, usefulness: 81.25 }]),
    ),
    is_historical_pair: false,
  };
}

const LINES = [
  lineRecord('L1'),
  lineRecord('L2'),
  lineRecord('U3', { hasGenotype: false }),
  lineRecord('L4'),
  lineRecord('X5'),
];
const PARENTS = {
  GY: ['L4', 'L1', 'L2', 'U3'],
  DTF: ['L1', 'L2', 'U3'],
  NO: ['L4', 'L1', 'L2', 'U3'],
  LB: [],
};

let host: FakeHost;
let engine: FakeEngine;
let services: Services;

function setUp(lines = LINES, parents: Record<string, string[]> = PARENTS) {
  host = fakeHost();
  withReferenceData(host, lines);
  withWorkspaceDatabase(host);
  withActiveProgramme(host, importedProgramme());
  engine = withFakeEngine(host, {
    metadata: () => engineMetadata(parents),
    rank: ranked,
    predict: predicted,
  });
  services = servicesOver(host);
}

const rankRequests = () => engine.requests.filter((request) => request.operation === 'rank');

async function renderView() {
  const user = userEvent.setup();
  render(
    withServices(
      services,
      <MemoryRouter>
        <BreedDesignerView />
      </MemoryRouter>,
    ),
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

/** Opens a result row's actions menu and returns it. */
async function openActions(user: ReturnType<typeof userEvent.setup>, row: HTMLElement) {
  await user.click(within(row).getByRole('button', { name: /^Actions for / }));
  return screen.findByRole('menu');
}

/** Picks one action from a result row's menu by keyboard: Enter opens it on its first item, arrows move on. */
async function pickByKeyboard(user: ReturnType<typeof userEvent.setup>, row: HTMLElement, action: string) {
  within(row)
    .getByRole('button', { name: /^Actions for / })
    .focus();
  await user.keyboard('{Enter}');
  const menu = await screen.findByRole('menu');
  const items = within(menu).getAllByRole('menuitem');
  await waitFor(() => expect(items[0]).toHaveFocus());
  for (const item of items) {
    if (item.textContent === action) break;
    await user.keyboard('{ArrowDown}');
  }
  await user.keyboard('{Enter}');
  await waitFor(() => expect(screen.queryByRole('menu')).toBeNull());
}

/** Picks one action from a result row's menu. */
async function pick(user: ReturnType<typeof userEvent.setup>, row: HTMLElement, action: string) {
  await user.click(within(await openActions(user, row)).getByRole('menuitem', { name: action }));
}

beforeEach(() => {
  setUp();
  // Failures are logged with their details; the tests look at what the breeder sees.
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(async () => {
  vi.restoreAllMocks();
  await services.engine.stop();
});

describe('BreedDesignerView pool and validation', () => {
  it('says whose lines the ranking covers by the programme’s own name, and names no institute', async () => {
    await renderView();
    expect(
      await screen.findByText('Ranking covers the genotyped lines of Delta diversity panel only.'),
    ).toBeInTheDocument();
    expect(document.body.textContent).not.toMatch(/INIA|Uruguay|final-v1/);
  });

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

  it('narrows the pool to lines the model takes for all four traits, whichever traits are weighted', async () => {
    setUp(LINES, { GY: ['L4', 'L1', 'L2'], DTF: ['L1', 'L2'], NO: ['L1', 'L2', 'L4'], LB: ['L2', 'L4'] });
    const user = await renderView();
    expect(poolSize()).toBe('Selected: 3 lines');
    await choose(user, 'Model-ready', 'Yes');
    expect(poolSize()).toBe('Selected: 1 lines');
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
    // The pool is narrowed in a transition and Generate checks before it asks: wait for both, not a turn.
    if (message.startsWith('Select at least one'))
      await waitFor(() => expect(poolSize()).toBe('Selected: 0 lines'));
    await user.click(generateButton());
    expect(await screen.findByRole('alert')).toHaveTextContent(message);
    expect(rankRequests()).toEqual([]);
  });

  it('sends a weight above the stated bound as the bound, and shows it so once the field is left', async () => {
    const user = await renderView();
    expect(screen.getByText(/Each weight is at most 1,000\./)).toBeInTheDocument();
    await user.clear(weightField('GY'));
    await user.type(weightField('GY'), '1e308');
    await user.tab();
    expect(weightField('GY')).toHaveValue(1000);
    await user.click(generateButton());
    await vi.waitFor(() => expect(rankRequests()).toHaveLength(1));
    expect(rankRequests()[0]).toMatchObject({ weights: { GY: 1000 } });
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

    await vi.waitFor(() => expect(rankRequests()).toHaveLength(1));
    expect(rankRequests()[0]).toMatchObject({
      pool: ['L1', 'L2'],
      objectives: { GY: 'maximize', DTF: 'maximize' },
      weights: { GY: 1, DTF: 2 },
      limit: 500,
      criterion: 'mean',
    });
    expect(rankRequests()[0]).not.toHaveProperty('max_uses_per_parent');
    expect(await screen.findByText('1 of max 600')).toBeInTheDocument();
    expect(screen.getByText('eligible pairs not yet crossed | best first').parentElement).toHaveTextContent(
      /^1 eligible/,
    );
  });

  it('ranks by usefulness with a cap on parent uses, and an emptied cap field sends no cap', async () => {
    const user = await renderView();
    await choose(user, 'Rank by', 'Usefulness (best 10% of progeny)');
    const cap = screen.getByRole('spinbutton', { name: 'Use each parent at most N times' });
    expect(cap).toHaveValue(null);
    await user.type(cap, '2');
    await user.click(generateButton());
    await vi.waitFor(() => expect(rankRequests()).toHaveLength(1));
    expect(rankRequests()[0]).toMatchObject({ criterion: 'usefulness', max_uses_per_parent: 2 });
    expect(await screen.findByText('C-003')).toBeInTheDocument();
    // Each trait line shows the figure the pair was ranked on beside its mean.
    const row = screen.getByText('C-001').closest<HTMLElement>('[role=row]')!;
    expect(row).toHaveTextContent('GY: 10 · best 10%: 12');

    // Changing either choice drops rows ranked under the old one.
    await user.clear(cap);
    expect(screen.queryByText('C-003')).toBeNull();
    await user.click(generateButton());
    await vi.waitFor(() => expect(rankRequests()).toHaveLength(2));
    expect(rankRequests()[1]).toMatchObject({ criterion: 'usefulness' });
    expect(rankRequests()[1]).not.toHaveProperty('max_uses_per_parent');
  });

  it('shows the mapped text when the engine refuses the ranking and keeps earlier results', async () => {
    const user = await renderView();
    await user.click(generateButton());
    expect(await screen.findByText('C-003')).toBeInTheDocument();
    engine.answer('rank', () => {
      throw new EngineRefusal('WEIGHTS_INVALID', 'bad weights');
    });
    await user.click(generateButton());
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'Each selected trait must have a positive numeric weight.',
    );
    expect(screen.getByText('C-003')).toBeInTheDocument();
  });
});

describe('BreedDesignerView ranking', () => {
  it('takes the focus from Generate, disabled while it runs, to the results heading, but not after a refusal', async () => {
    const user = await renderView();
    generateButton().focus();
    await user.keyboard('{Enter}');
    expect(await screen.findByText('C-003')).toBeInTheDocument();
    await waitFor(() => expect(screen.getByRole('heading', { name: /Candidate Results/ })).toHaveFocus());

    engine.answer('rank', () => {
      throw new EngineRefusal('WEIGHTS_INVALID', 'bad weights');
    });
    await user.click(generateButton());
    await screen.findByRole('alert');
    expect(screen.getByRole('heading', { name: /Candidate Results/ })).not.toHaveFocus();
  });

  it('keeps generation disabled and the pool empty when the engine will not start', async () => {
    engine.answer('metadata', () => ({ bundle_version: 'other' }));
    render(
      withServices(
        services,
        <MemoryRouter>
          <BreedDesignerView />
        </MemoryRouter>,
      ),
    );
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'Local Tandura data or services could not be loaded.',
    );
    expect(screen.queryByText('Loading analysis services and local data...')).toBeNull();
    expect(generateButton()).toBeDisabled();
    expect(poolSize()).toBe('Selected: 0 lines');
  });

  it('drops an answer that arrives after a filter change and stays busy until it has ended', async () => {
    let answer!: () => void;
    engine.answer('rank', (request) => new Promise((resolve) => (answer = () => resolve(ranked(request)))));
    const user = await renderView();
    await user.click(generateButton());
    expect(generateButton()).toHaveTextContent('Analyzing…');
    expect(weightField('GY')).toBeDisabled();

    await choose(user, 'Genotype availability', 'Any');
    expect(generateButton()).toHaveTextContent('Analyzing…');
    await act(async () => answer());
    expect(screen.getByText('Generate candidate pairs to see results.')).toBeInTheDocument();
    expect(screen.queryByText('C-001')).toBeNull();
    expect(generateButton()).toHaveTextContent('Generate Candidate Pairs');
  });

  it('lists each ranked pair in one line with its score, then its figures, with the units named once', async () => {
    const user = await renderView();
    await user.click(generateButton());
    const row = (await screen.findByText('C-001')).closest<HTMLElement>('[role=row]')!;
    expect(
      within(row)
        .getAllByRole('cell')
        .map((c) => c.textContent),
    ).toEqual(['C-001', 'L1', 'L2', '0.9877', 'Both', 'Not recorded', 'Pending', '', 'GY: 10']);
    expect(
      screen
        .getAllByRole('columnheader')
        .map((head) => head.textContent)
        .slice(-2),
    ).toEqual(['Actions', 'Predictions']);
    expect(screen.getByText(/^Units:/)).toHaveTextContent('Units: GY days');
    // The actions wait in the row's menu, named by its pair.
    expect(within(row).getByRole('button', { name: 'Actions for L1 × L2' })).toHaveAttribute(
      'aria-haspopup',
      'menu',
    );
    const menu = await openActions(user, row);
    expect(
      within(menu)
        .getAllByRole('menuitem')
        .map((item) => item.textContent),
    ).toEqual(['Save', 'Add', 'Open in Cross Lab']);
    expect(within(menu).getByRole('menuitem', { name: 'Open in Cross Lab' })).toHaveAttribute(
      'href',
      '/cross-lab?a=L1&b=L2',
    );
  });

  it('ends up showing every returned pair, up to the maximum count', async () => {
    const ids = Array.from({ length: 12 }, (_, i) => `P${i}`);
    setUp(
      ids.map((id) => lineRecord(id)),
      { GY: ids, DTF: ids },
    );
    const user = await renderView();
    await user.click(generateButton());
    expect(await screen.findByText('C-050')).toBeInTheDocument();
    const table = screen.getByRole('table', { name: 'Candidate Results' });
    expect(within(table).getAllByRole('row')).toHaveLength(51);
    expect(screen.getByText('66', { exact: false }).textContent).toBe('66');
  });
});

describe('BreedDesignerView across views', () => {
  it('keeps inputs and results when left, and shows an answer that arrived while away', async () => {
    let answer!: () => void;
    engine.answer('rank', (request) => new Promise((resolve) => (answer = () => resolve(ranked(request)))));
    const first = await renderView();
    await first.clear(weightField('NO'));
    await first.type(weightField('NO'), '2');
    await first.click(generateButton());
    expect(generateButton()).toHaveTextContent('Analyzing…');
    cleanup();

    await act(async () => answer());
    await renderView();
    expect(weightField('NO')).toHaveValue(2);
    expect(await screen.findByText('C-001')).toBeInTheDocument();
    expect(generateButton()).toHaveTextContent('Generate Candidate Pairs');
    expect(rankRequests()).toHaveLength(1);
  });

  it('takes a list pasted elsewhere as its pool until it is cleared, dropping results made without it', async () => {
    const user = await renderView();
    await user.click(generateButton());
    expect(await screen.findByText('C-001')).toBeInTheDocument();
    cleanup();

    services.views.set(BREED_DESIGNER_POOL_IDS, ['L4', 'L1', 'U3']);
    await renderView();
    expect(screen.getByText('Rows from Line Explorer · 3 lines')).toBeInTheDocument();
    // U3 is not genotyped, so the default filter keeps it out even though it was pasted.
    expect(poolSize()).toBe('Selected: 2 lines');
    expect(screen.getByText('Generate candidate pairs to see results.')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Clear the rows from Line Explorer' }));
    expect(poolSize()).toBe('Selected: 3 lines');

    // The removal can be undone, and a list handed over afterwards takes the Undo's place.
    expect(screen.getByRole('status')).toHaveTextContent('Rows from Line Explorer removed.');
    await user.click(screen.getByRole('button', { name: 'Undo' }));
    expect(screen.getByText('Rows from Line Explorer · 3 lines')).toBeInTheDocument();
    expect(poolSize()).toBe('Selected: 2 lines');
    expect(screen.queryByRole('button', { name: 'Undo' })).toBeNull();
  });
});

describe('BreedDesignerView settings kept per programme', () => {
  const capField = () => screen.getByRole('spinbutton', { name: 'Use each parent at most N times' });
  /** A fresh page over the same host and storage, as after a restart, with `programme` in use. */
  async function restartWith(programme = importedProgramme()) {
    cleanup();
    withActiveProgramme(host, programme);
    services = servicesOver(host);
    return renderView();
  }

  it('keeps weights, criterion, cap and filters across a restart, apart for each programme, until reset', async () => {
    const user = await renderView();
    // The stored values are read once the programme is known; change nothing before that.
    await screen.findByText('Ranking covers the genotyped lines of Delta diversity panel only.');
    await user.clear(weightField('NO'));
    await user.type(weightField('NO'), '2');
    await choose(user, 'Rank by', 'Usefulness (best 10% of progeny)');
    await user.type(capField(), '3');
    await choose(user, 'Genotype availability', 'Any');

    await restartWith();
    await waitFor(() => expect(weightField('NO')).toHaveValue(2));
    expect(capField()).toHaveValue(3);
    expect(screen.getByRole('combobox', { name: 'Rank by' })).toHaveTextContent('Usefulness');
    expect(poolSize()).toBe('Selected: 4 lines');

    // Another programme has its own settings, the defaults until changed.
    await restartWith(importedProgramme({ id: 'other-panel-9f9f9f', name: 'Other panel' }));
    await screen.findByText('Ranking covers the genotyped lines of Other panel only.');
    expect(weightField('NO')).toHaveValue(0);
    expect(capField()).toHaveValue(null);

    const again = await restartWith();
    await waitFor(() => expect(weightField('NO')).toHaveValue(2));
    await again.click(screen.getByRole('button', { name: 'Reset to defaults' }));
    expect(weightField('NO')).toHaveValue(0);
    expect(weightField('GY')).toHaveValue(1);
    expect(capField()).toHaveValue(null);
    expect(screen.getByRole('combobox', { name: 'Rank by' })).toHaveTextContent('Predicted mean');
    expect(poolSize()).toBe('Selected: 3 lines');

    await restartWith();
    await screen.findByText('Ranking covers the genotyped lines of Delta diversity panel only.');
    expect(weightField('NO')).toHaveValue(0);
    expect(poolSize()).toBe('Selected: 3 lines');
  });
});

describe('BreedDesignerView row saves', () => {
  it('saves and adds without action tags, links each saved row to its candidate, and offers to update a pair already saved', async () => {
    const user = await renderView();
    await user.click(generateButton());
    const row = (await screen.findByText('C-002')).closest<HTMLElement>('[role=row]')!;
    // By keyboard, the first opening (which mounts the menu) as much as the next.
    await pickByKeyboard(user, row, 'Save');
    const savedLink = await within(row).findByRole('link', { name: 'Saved' });
    expect(screen.getByRole('link', { name: 'Candidate Workspace' })).toHaveAttribute('href', '/candidates');

    // "Add" on a saved pair asks first, naming the second candidate it makes; cancelling saves nothing.
    await pickByKeyboard(user, row, 'Add');
    const asked = await screen.findByRole('alertdialog', { name: 'Add a second copy?' });
    expect(asked).toHaveTextContent('L1 × L4 is saved already.');
    expect(asked).toHaveTextContent('named "L1 × L4 (C-002)"');
    await user.click(within(asked).getByRole('button', { name: 'Cancel' }));
    await waitFor(() => expect(screen.queryByRole('alertdialog')).toBeNull());
    expect(await services.candidates.count()).toBe(1);
    await pickByKeyboard(user, row, 'Add');
    await user.click(
      within(await screen.findByRole('alertdialog')).getByRole('button', { name: 'Add a second copy' }),
    );
    await waitFor(async () => expect(await services.candidates.count()).toBe(2));
    // Leaving and coming back keeps what each row says and where its link goes.
    cleanup();
    await renderView();
    const back = (await screen.findByText('C-002')).closest<HTMLElement>('[role=row]')!;
    const keptLink = within(back).getByRole('link', { name: 'Saved' });
    expect(screen.getByRole('link', { name: 'Candidate Workspace' })).toBeInTheDocument();
    const untouched = screen.getByText('C-001').closest<HTMLElement>('[role=row]')!;
    expect(within(untouched).queryByRole('link', { name: 'Saved' })).toBeNull();
    const saved = (await services.candidates.list()).reverse();
    expect(saved.map(({ name, tags }) => [name, tags])).toEqual([
      ['L1 × L4', []],
      ['L1 × L4 (C-002)', []],
    ]);
    expect(savedLink).toHaveAttribute('href', '/candidates?select=' + saved[0].id);
    // "Add" made a second candidate of the pair; the row now links to it.
    expect(keptLink).toHaveAttribute('href', '/candidates?select=' + saved[1].id);
    expect(saved[0]).toMatchObject({
      source: 'breed-designer',
      reviewStatus: 'draft',
      notes: 'Generated by Breed Designer · candidate C-002. Genotype: Both. Historical: Not recorded.',
      analysis: { bundleVersion: 'final-v1', applicationScore: 0.98765, isHistoricalPair: false },
    });
    // Weighted on yield only, the save still holds NO, the other trait both parents were trained on, and keeps
    // the ranking's own yield figures.
    expect(saved[0].analysis?.predictions).toEqual({
      GY: { value: 10.126, units: 'days' },
      NO: { value: 77.5, units: 'days', progeny_sd: 2.5, usefulness: 81.25 },
    });

    // A new set of rows knows the pair from the workspace: it links to the candidate changed last, offers to
    // update it, and never claims "Saved" for a save it did not make.
    await services.candidates.update(saved[0].id, { notes: 'mine', tags: ['kept'] });
    await user.click(generateButton());
    const rowOf = (id: string) => screen.getByText(id).closest<HTMLElement>('[role=row]')!;
    await waitFor(() =>
      expect(within(rowOf('C-002')).getByRole('link', { name: 'Already saved' })).toHaveAttribute(
        'href',
        '/candidates?select=' + saved[0].id,
      ),
    );
    const fresh = rowOf('C-002');
    expect(within(fresh).queryByRole('link', { name: 'Saved' })).toBeNull();
    const offered = await openActions(user, fresh);
    expect(
      within(offered)
        .getAllByRole('menuitem')
        .map((item) => item.textContent),
    ).toEqual(['Add', 'Update the existing candidate', 'Open in Cross Lab']);
    await user.keyboard('{Escape}');
    await waitFor(() => expect(screen.queryByRole('menu')).toBeNull());
    await pick(user, fresh, 'Update the existing candidate');
    expect(await within(fresh).findByText('Updated')).toBeInTheDocument();
    // Updated: the menu no longer offers it, and still offers another candidate of the pair.
    const menu = await openActions(user, fresh);
    expect(
      within(menu)
        .getAllByRole('menuitem')
        .map((item) => item.textContent),
    ).toEqual(['Add', 'Open in Cross Lab']);
    await user.keyboard('{Escape}');
    const updated = await services.candidates.get(saved[0].id);
    expect(updated).toMatchObject({ notes: 'mine', tags: ['kept'], name: 'L1 × L4' });
    // The ranking answered the same again: replacing an analysis with its equal records no change.
    expect((await services.candidates.events(saved[0].id)).map((event) => event.kind)).toEqual([
      'created',
      'notes',
      'tags',
    ]);
  });

  it('saves the ticked rows in one go, by keyboard, skipping a pair saved already, and says how many', async () => {
    const user = await renderView();
    await user.click(generateButton());
    const rowOf = (id: string) => screen.getByText(id).closest<HTMLElement>('[role=row]')!;
    await screen.findByText('C-003');
    await pick(user, rowOf('C-002'), 'Save');
    await within(rowOf('C-002')).findByRole('link', { name: 'Saved' });
    const all = screen.getByRole('checkbox', { name: 'Select all pairs' });
    all.focus();
    await user.keyboard(' ');
    expect(screen.getByText('3 selected')).toBeInTheDocument();
    // Unticking one leaves "all" half ticked.
    screen.getByRole('checkbox', { name: 'Select L1 × L2' }).focus();
    await user.keyboard(' ');
    expect(all).toHaveProperty('indeterminate', true);
    await user.click(screen.getByRole('button', { name: 'Save selected' }));
    expect(await screen.findByText('1 pairs saved as candidates.')).toBeInTheDocument();
    expect(screen.getByText('0 selected')).toBeInTheDocument();
    const names = (await services.candidates.list()).map((candidate) => candidate.name).sort();
    expect(names).toEqual(['L1 × L4', 'L2 × L4']);
    expect(within(rowOf('C-003')).getByRole('link', { name: 'Saved' })).toBeInTheDocument();
    // Adding a pair not saved yet asks nothing.
    await pick(user, rowOf('C-001'), 'Add');
    await waitFor(async () => expect(await services.candidates.count()).toBe(3));
    expect(screen.queryByRole('alertdialog')).toBeNull();
  });

  it('returns a row to "Save" with the store message when saving fails otherwise, leaving other rows alone', async () => {
    let fail!: () => void;
    host.handle(
      'plugin:sql|execute',
      () => new Promise((_resolve, reject) => (fail = () => reject('database is locked'))),
    );
    const user = await renderView();
    await user.click(generateButton());
    const row = (await screen.findByText('C-001')).closest<HTMLElement>('[role=row]')!;
    await pick(user, row, 'Save');
    expect(within(row).getByText('Saving…')).toBeInTheDocument();
    const enabled = async (target: HTMLElement) => {
      const menu = await openActions(user, target);
      const states = within(menu)
        .getAllByRole('menuitem')
        .map((item) => [item.textContent, item.getAttribute('aria-disabled') !== 'true']);
      await user.keyboard('{Escape}');
      await waitFor(() => expect(screen.queryByRole('menu')).toBeNull());
      return states;
    };
    expect(await enabled(row)).toEqual([
      ['Save', false],
      ['Add', false],
      ['Open in Cross Lab', true],
    ]);
    const other = screen.getByText('C-003').closest<HTMLElement>('[role=row]')!;
    expect(await enabled(other)).toEqual([
      ['Save', true],
      ['Add', true],
      ['Open in Cross Lab', true],
    ]);

    await act(async () => fail());
    await waitFor(() => expect(within(row).queryByText('Saving…')).toBeNull());
    expect(await enabled(row)).toEqual([
      ['Save', true],
      ['Add', true],
      ['Open in Cross Lab', true],
    ]);
    expect(screen.getByRole('alert')).toHaveTextContent('Could not save candidate. database is locked');
    expect(within(row).getByText('Not saved')).toBeInTheDocument();
    expect(within(row).queryByRole('link')).toBeNull();
  });
});

describe('BreedDesignerView recognises pairs the workspace holds', () => {
  const rowOf = (id: string) => screen.getByText(id).closest<HTMLElement>('[role=row]')!;

  it('marks a pair saved in an earlier session, in either parent order, and saves the others as new', async () => {
    // Saved before this page existed: its services, and so its view state, know nothing of it.
    const earlier = await services.candidates.create({ name: 'Kept from May', parentA: 'L2', parentB: 'L1' });
    const user = await renderView();
    await user.click(generateButton());
    await waitFor(() =>
      expect(within(rowOf('C-001')).getByRole('link', { name: 'Already saved' })).toHaveAttribute(
        'href',
        '/candidates?select=' + earlier.id,
      ),
    );
    const other = rowOf('C-002');
    expect(within(other).queryByRole('link')).toBeNull();
    await pick(user, other, 'Save');
    await within(other).findByRole('link', { name: 'Saved' });
    // Both pairs held by the workspace are marked in the plot's table.
    const plot = await screen.findByRole('region', { name: 'Trade-off of the ranked pairs' });
    await waitFor(() =>
      expect(
        within(plot)
          .getAllByRole('row')
          .slice(1)
          .map((row) => row.lastElementChild?.textContent),
      ).toEqual(['Yes', 'Yes', 'No']),
    );
  });

  it('says so when a save finds the pair saved meanwhile elsewhere, and never "Saved"', async () => {
    const user = await renderView();
    await user.click(generateButton());
    const row = (await screen.findByText('C-002')).closest<HTMLElement>('[role=row]')!;
    // Saved from another view after these rows were shown.
    const elsewhere = await services.candidates.create({ name: 'L1 × L4', parentA: 'L1', parentB: 'L4' });
    await pick(user, row, 'Save');
    expect(await within(row).findByRole('link', { name: 'Already saved' })).toHaveAttribute(
      'href',
      '/candidates?select=' + elsewhere.id,
    );
    expect(within(row).queryByRole('link', { name: 'Saved' })).toBeNull();
    expect(screen.getByRole('status')).toHaveTextContent('This pair is already saved as "L1 × L4".');
    expect(await services.candidates.count()).toBe(1);
  });

  it('names the failure when the workspace cannot say which pairs it holds', async () => {
    host.handle('plugin:sql|select', (args) =>
      String(args.query).includes('FROM candidates ORDER BY')
        ? Promise.reject({ code: 'io', message: 'disk I/O error' })
        : [],
    );
    const user = await renderView();
    await user.click(generateButton());
    await screen.findByText('C-001');
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'Could not check which pairs are saved already. disk I/O error',
    );
  });
});

describe('BreedDesignerView trade-off plot', () => {
  /**
   * Pairs ranked on GY and NO (weight 1 each), GY rising and NO falling down the list, each pair scored below
   * the one before when `scoredInOrder`; the view's trade-off plot of them.
   */
  async function tradeOffPlot({ scoredInOrder }: { scoredInOrder: boolean }) {
    engine.answer('rank', (request) => {
      const result = ranked(request);
      result.candidates.forEach((candidate, index) => {
        candidate.predictions = {
          GY: { value: 4000 + 100 * index, units: 'kg/ha' },
          NO: { value: 3.5 - index, units: 'modified SES IRRI rating points' },
        };
        if (scoredInOrder) candidate.application_prioritization_score = 1 - index / 8;
      });
      return result;
    });
    const user = await renderView();
    await user.clear(weightField('NO'));
    await user.type(weightField('NO'), '1');
    await user.click(generateButton());
    const plot = await screen.findByRole('region', { name: 'Trade-off of the ranked pairs' });
    return { user, plot };
  }

  it('plots the ranked pairs on two chosen axes, lists the points as a table and marks a saved pair', async () => {
    const { user, plot } = await tradeOffPlot({ scoredInOrder: true });
    const table = () =>
      within(plot)
        .getAllByRole('row')
        .map((row) => [...row.querySelectorAll('th, td')].map((cell) => cell.textContent));

    // The weighted traits first, in the fixed order, against each other.
    expect(table()).toEqual([
      ['Pair', 'Grain Yield (GY)', 'Stem Rot (NO)', 'Saved'],
      ['L1 × L2', '4,000', '3.5', 'No'],
      ['L1 × L4', '4,100', '2.5', 'No'],
      ['L2 × L4', '4,200', '1.5', 'No'],
    ]);
    expect(within(plot).getByRole('img')).toHaveAccessibleName(
      /^Stem Rot \(NO\) against Grain Yield \(GY\)\./,
    );

    // The score can take an axis; choosing the other axis's figure swaps the two.
    await choose(user, 'Horizontal axis', 'Prioritization Score');
    expect(table()[0].slice(1, 3)).toEqual(['Prioritization Score', 'Stem Rot (NO)']);
    expect(table()[1][1]).toBe('1.0000');
    await choose(user, 'Vertical axis', 'Prioritization Score');
    expect(table()[0].slice(1, 3)).toEqual(['Stem Rot (NO)', 'Prioritization Score']);
    // The score's ticks are round steps, without the four decimals of a score itself.
    const scoreTicks = [...plot.querySelectorAll('.chart-tick-y')].map((tick) => tick.textContent);
    expect(scoreTicks.length).toBeGreaterThan(1);
    for (const tick of scoreTicks) expect(tick).not.toMatch(/[.,]\d*0$/);

    expect(within(plot).queryByTestId('scatter-highlighted')).toBeNull();
    const row = screen.getByText('C-002').closest<HTMLElement>('[role=row]')!;
    await pick(user, row, 'Save');
    await waitFor(() => expect(table()[2][3]).toBe('Yes'));
    expect(within(plot).getAllByTestId('scatter-highlighted')).toHaveLength(1);
  });

  it('marks the better end of each axis and selects, scrolls to and focuses the row of a clicked point', async () => {
    const { user, plot } = await tradeOffPlot({ scoredInOrder: false });
    // More yield is better, less stem rot is better.
    expect(within(plot).getByTestId('scatter-better-x')).toHaveTextContent('better →');
    expect(within(plot).getByTestId('scatter-better-y')).toHaveTextContent('↓ better');

    const scroll = vi.spyOn(Element.prototype, 'scrollIntoView');
    const points = within(plot).getAllByTestId('scatter-point');
    await user.click(points[2]);
    const third = screen.getByText('C-003').closest<HTMLElement>('[role=row]')!;
    expect(third).toHaveAttribute('aria-current', 'true');
    expect(third).toHaveFocus();
    expect(scroll.mock.contexts).toContain(third);
    expect(screen.getByText('C-001').closest('[role=row]')).not.toHaveAttribute('aria-current');

    // Another point moves the mark; the same point again brings its row back into view.
    await user.click(points[0]);
    const first = screen.getByText('C-001').closest<HTMLElement>('[role=row]')!;
    expect(first).toHaveFocus();
    expect(third).not.toHaveAttribute('aria-current');
    scroll.mockClear();
    await user.click(points[0]);
    expect(scroll.mock.contexts).toContain(first);
    scroll.mockRestore();

    // From the keyboard: the plot says which ends are better, and Enter on a read point picks its row.
    const drawing = within(plot).getByRole('img');
    expect(drawing).toHaveAccessibleName(
      /Grain Yield \(GY\): higher is better\. Stem Rot \(NO\): lower is better\.$/,
    );
    drawing.focus();
    await user.keyboard('{End}{Enter}');
    expect(third).toHaveFocus();
    expect(third).toHaveAttribute('aria-current', 'true');
  });
});
