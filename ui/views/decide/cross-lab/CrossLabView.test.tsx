// Cross Lab over real services and a fake host with a scripted engine: the phase machine, outdated answers,
// failure texts, saving and the snapshot.
import { act, cleanup, configure, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { MemoryRouter, Route, Routes, useNavigate, type NavigateFunction } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { PredictResult } from '@/engine/types';
import type { Services } from '@/services/services';
import {
  engineMetadata,
  withFakeEngine,
  EngineRefusal,
  type FakeEngine,
  type EngineRequestLine,
} from '@/test-support/fake-engine';
import { fakeHost } from '@/test-support/fake-host';
import { withWorkspaceDatabase } from '@/test-support/fake-workspace-database';
import {
  importedProgramme,
  lineRecord,
  servicesOver,
  withActiveProgramme,
  withReferenceData,
  withServices,
} from '@/test-support/services';
import { bodyCells } from '@/test-support/table-cells';
import { CrossLabView } from './CrossLabView';

// The machine running these may be busy: allow slow renders without asserting anything about speed.
configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 30000 });

const gy = (value: number) => [{ trait: 'GY', value, unit: 'kg/ha', observationCount: 3 }];
const LINES = [
  lineRecord('GID_1', { hasPedigree: false, estimates: gy(3900.26) }),
  lineRecord('GID_2', { hasPedigree: false, estimates: gy(4412.7) }),
  lineRecord('GID_3', { hasPedigree: false }),
  lineRecord('NOGENO_4', { hasGenotype: false, hasPedigree: false }),
];

let services: Services;
let engine: FakeEngine;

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
      GY: {
        value: gy,
        units: 'kg/ha',
        note: 'kept',
        progeny_sd: 250.5,
        usefulness: gy + 439.6,
        usefulness_direction: 'maximize',
      },
      DTF: {
        value: 98.25,
        units: 'days',
        progeny_sd: 2,
        usefulness: 94.74,
        usefulness_direction: 'minimize',
      },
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
    withServices(
      services,
      <MemoryRouter initialEntries={[entry]}>
        <Routes>
          <Route path="/cross-lab" element={<CrossLabView />} />
          <Route path="*" element={null} />
        </Routes>
        <Navigator />
      </MemoryRouter>,
    ),
  );
  await screen.findByRole('textbox', { name: 'Parent A' });
  // The view asked for the line list on mount; once the same answer is here, typed ids resolve.
  await act(async () => {
    await services.reference.allLines().catch(() => undefined);
  });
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

/** The pair a request names, as the engine read it. */
const pairOf = (request: EngineRequestLine) => [request.parent_a, request.parent_b];
// The plot's own request for the parents' breeding values runs beside the analysis; these tests follow the
// analysis.
const analysisRequests = () => engine.requests.filter((request) => request.operation !== 'breeding_values');
const operations = () => analysisRequests().map((request) => request.operation);

/** A host with the reference lines, the workspace database and an engine that knows the registry and the model. */
function setUp({ linesFail = false, lines = LINES } = {}) {
  const host = fakeHost();
  if (linesFail) {
    host.handle('reference_snapshot', () => {
      throw 'no such table: lines';
    });
  } else {
    withReferenceData(host, lines);
  }
  withWorkspaceDatabase(host);
  withActiveProgramme(host, importedProgramme());
  engine = withFakeEngine(host, {
    historical_pair: () => ({ is_historical_pair: true }),
    predict: (request) => prediction(String(request.parent_a), String(request.parent_b)),
  });
  services = servicesOver(host);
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

describe('CrossLabView validation status', () => {
  it.each([
    [
      'no trait carries validation figures',
      undefined,
      'Decision-support only',
      'Validation figures shown per trait',
    ],
    [
      'every trait beats the baseline with forward-in-time r ≥ 0.5',
      { cross_validated_mae: 1, baseline_mae: 2, forward_r: 0.6 },
      'Historical validation passed · Decision-support only',
      'Historical validation passed',
    ],
  ])('claims in its badge and model facts only what the bundle supports when %s', async (...cases) => {
    const [, validation, badge, status] = cases;
    const metadata = engineMetadata();
    for (const entry of Object.values(metadata.traits)) entry.validation = validation;
    engine.answer('metadata', () => metadata);
    await renderView();
    await act(async () => {
      await services.engine.start();
    });
    expect(screen.getByText(badge, { selector: '[data-slot=badge]' })).toBeInTheDocument();
    expect(screen.getByText('Validation status').nextElementSibling).toHaveTextContent(status);
  });
});

describe('CrossLabView identity', () => {
  it('names the programme in use in its model facts and under the estimates, and credits no institute', async () => {
    const metadata = engineMetadata();
    metadata.traits.GY!.validation = { cross_validated_mae: 1, baseline_mae: 2, forward_r: 0.6 };
    engine.answer('metadata', () => metadata);
    const user = await renderView();
    expect((await screen.findByText('Delta diversity panel')).previousElementSibling).toHaveTextContent(
      'Programme',
    );
    await choosePair(user, 'gid_1', 'GID_2');
    await user.click(screen.getByRole('button', { name: 'Analyze Cross' }));
    expect(
      await screen.findByText('Lines of Delta diversity panel; no guaranteed offspring phenotype.'),
    ).toBeInTheDocument();
    expect(screen.getByText('Predictive ranking').nextElementSibling).toHaveTextContent(
      '1 of 4 traits meet the validation criterion',
    );
    expect(document.body.textContent).not.toMatch(/INIA|Uruguay|final-v1|Pending/);
  });
});

describe('CrossLabView analysis', () => {
  it('asks the registry first and the model second, then shows grouped estimates with each trait’s decimals', async () => {
    const user = await renderView();
    await choosePair(user, 'gid_1', 'GID_2');
    await user.click(screen.getByRole('button', { name: 'Analyze Cross' }));

    expect(await screen.findByText('Analysis complete')).toBeInTheDocument();
    expect(operations()).toEqual(['metadata', 'historical_pair', 'predict']);
    expect(analysisRequests().slice(1).map(pairOf)).toEqual([
      ['GID_1', 'GID_2'],
      ['GID_1', 'GID_2'],
    ]);
    expect(analysisRequests()[2]).not.toHaveProperty('traits');
    expect(estimateCell('Grain Yield')).toHaveTextContent('4,123');
    expect(estimateCell('Days to Flowering')).toHaveTextContent('98.3');
    // Each trait's progeny spread (with the trait's decimals) and its best progeny, looked for in the trait's
    // better direction; an entry without them (an older engine's) shows a dash.
    expect(
      ['Grain Yield', 'Days to Flowering', 'Stem Rot'].map((trait) =>
        within(screen.getByRole('row', { name: new RegExp(trait) }))
          .getAllByRole('cell')
          .slice(2, 4)
          .map((cell) => cell.textContent),
      ),
    ).toEqual([
      ['251', '4,563Highest 10% of progeny'],
      ['2.0', '94.7Lowest 10% of progeny'],
      ['—', '—'],
    ]);
    expect(screen.getByText('Crossed before in this programme')).toBeInTheDocument();
    expect(screen.getAllByText(/· Yes \(selected traits\)/)).toHaveLength(2);
  });

  it("plots each trait's parents, cross mean and progeny band, with the same figures as a table", async () => {
    const user = await renderView();
    await choosePair(user, 'GID_1', 'GID_2');
    await user.click(screen.getByRole('button', { name: 'Analyze Cross' }));
    const caption = 'Parents, cross mean and progeny spread';
    const table = await screen.findByRole('table', { name: caption });
    const rows = bodyCells(table);
    expect(rows).toEqual([
      // 4,123.46 ± 2 × 250.5; the parents' recorded GY means.
      ['GY', '3,900', '4,413', '4,123', '251', '3,622–4,624'],
      ['DTF', '—', '—', '98.3', '2.0', '94.3–102.3'],
      ['NO', '—', '—', '5.5', '—', '—'],
      ['LB', '—', '—', '3.0', '—', '—'],
    ]);
    const plot = screen.getByRole('img', { name: (name) => name.startsWith(caption) });
    expect(plot.querySelectorAll('[data-testid="strip-band"]')).toHaveLength(2);
    expect(plot.querySelectorAll('[data-testid="strip-mean"]')).toHaveLength(4);
    await user.click(plot);
    await user.keyboard('{ArrowRight}');
    expect(
      within(plot.closest('figure')!).getByText(
        'Grain Yield: A 3,900 · B 4,413 · cross mean 4,123 · progeny 3,622–4,624 kg/ha',
      ),
    ).toBeInTheDocument();
  });

  it('says where the spread is not available and why, and holds a rating’s usefulness and band within its scale', async () => {
    engine.answer('predict', (request) => {
      const answer = prediction(String(request.parent_a), String(request.parent_b));
      answer.predictions.DTF = {
        value: 98.25,
        units: 'days',
        progeny_sd: null,
        usefulness: null,
        usefulness_direction: 'minimize',
        spread_unavailable: { code: 'short_map', reason: 'the markers span 150 cM on 1 chromosome' },
      };
      // The model's linear scale passes leaf blast's 0–9 floor.
      answer.predictions.LB = {
        value: 1.2,
        units: 'SES IRRI rating points',
        progeny_sd: 1.1,
        usefulness: -0.73,
        usefulness_direction: 'minimize',
      };
      return answer;
    });
    const user = await renderView();
    await choosePair(user, 'GID_1', 'GID_2');
    await user.click(screen.getByRole('button', { name: 'Analyze Cross' }));
    expect(await screen.findByText('Analysis complete')).toBeInTheDocument();
    const spreadCells = (trait: string) =>
      within(screen.getByRole('row', { name: new RegExp(trait) }))
        .getAllByRole('cell')
        .slice(2, 4);
    const [dtfSd, dtfUsefulness] = spreadCells('Days to Flowering');
    expect(dtfSd).toHaveTextContent('Not available');
    expect(dtfSd).toHaveTextContent(
      'The markers cover too little of the genome to predict the progeny spread.',
    );
    expect(dtfSd.querySelector('[title]')).toHaveAttribute(
      'title',
      'the markers span 150 cM on 1 chromosome',
    );
    expect(dtfUsefulness).toHaveTextContent('Not available');
    const [, lbUsefulness] = spreadCells('Leaf Blast');
    expect(lbUsefulness).toHaveTextContent('0.0');
    expect(lbUsefulness).toHaveTextContent('Held within the 0.0–9.0 scale; the model gives -0.7.');

    const table = screen.getByRole('table', { name: 'Parents, cross mean and progeny spread' });
    const rows = bodyCells(table);
    expect(rows[1]).toEqual(['DTF', '—', '—', '98.3', '—', '—']);
    // 1.2 − 2 × 1.1 is below the scale's floor.
    expect(rows[3]).toEqual(['LB', '—', '—', '1.2', '1.1', '0.0–3.4']);
  });

  it('drops the answers for a pair the breeder edited away and ignores clicks until the voided run ends', async () => {
    const lookup = deferred<{ is_historical_pair: boolean }>();
    engine.answer('historical_pair', () => lookup.promise);
    const user = await renderView();
    await choosePair(user, 'GID_1', 'GID_2');
    await user.click(screen.getByRole('button', { name: 'Analyze Cross' }));
    expect(screen.getByRole('button', { name: 'Analyzing…' })).toBeDisabled();

    await user.type(slot('B'), '{Backspace}3');
    await user.keyboard('{Escape}');
    const analyze = screen.getByRole('button', { name: 'Analyze Cross' });
    expect(analyze).toBeEnabled();
    await user.click(analyze);
    expect(operations()).toEqual(['metadata', 'historical_pair']);

    engine.answer('historical_pair', () => ({ is_historical_pair: false }));
    await act(async () => lookup.resolve({ is_historical_pair: true }));
    expect(operations()).toEqual(['metadata', 'historical_pair']);
    expect(screen.getByText('Unknown · Not yet checked')).toBeInTheDocument();
    expect(estimateCell('Grain Yield')).toHaveTextContent('—');
    expect(
      screen.getByText('Run “Analyze Cross” to populate estimates for this parent pair.'),
    ).toBeInTheDocument();

    await user.click(screen.getByRole('button', { name: 'Analyze Cross' }));
    expect(await screen.findByText('Analysis complete')).toBeInTheDocument();
    expect(pairOf(analysisRequests().at(-1)!)).toEqual(['GID_1', 'GID_3']);
    expect(screen.getByText('Not crossed before in this programme')).toBeInTheDocument();
  });

  it('keeps the historical answer when the prediction fails and shows the mapped failure text', async () => {
    engine.answer('predict', () => {
      throw new EngineRefusal('PARENT_INELIGIBLE', 'GID_2 is not a training parent for NO');
    });
    const user = await renderView();
    await choosePair(user, 'GID_1', 'GID_2');
    await user.click(screen.getByRole('button', { name: 'Analyze Cross' }));

    expect(await screen.findByRole('button', { name: 'Retry Analysis' })).toBeEnabled();
    expect(screen.getByRole('alert')).toHaveTextContent(
      'Parent is not eligible for analysis of the selected traits.',
    );
    expect(screen.queryByText(/not a training parent/)).toBeNull();
    expect(screen.getByText('Analysis failed · no results available.')).toBeInTheDocument();
    expect(screen.getByText('Unable to complete local inference.')).toBeInTheDocument();
    expect(screen.getByText('Crossed before in this programme')).toBeInTheDocument();
    expect(screen.getAllByText(/· Not verified for all traits/)).toHaveLength(2);
    expect(screen.getByRole('button', { name: 'Save Candidate' })).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Add Research Note' })).toBeDisabled();

    // The message stays through edits until the next run starts.
    engine.answer('predict', (request) => prediction(String(request.parent_a), String(request.parent_b)));
    await user.type(slot('B'), '{Backspace}3');
    expect(screen.getByRole('alert')).toHaveTextContent('Parent is not eligible');
    await user.keyboard('{Escape}');
    await user.click(screen.getByRole('button', { name: 'Analyze Cross' }));
    expect(await screen.findByText('Analysis complete')).toBeInTheDocument();
    expect(screen.queryByRole('alert')).toBeNull();

    // The note starts empty: the suggested wording is only a placeholder, never the note's text.
    await user.click(screen.getByRole('button', { name: 'Add Research Note' }));
    const note = within(await screen.findByRole('dialog', { name: 'Add Research Note' })).getByRole(
      'textbox',
      {
        name: 'Note',
      },
    );
    expect(note).toHaveValue('');
    expect(note).toHaveAttribute(
      'placeholder',
      expect.stringMatching(/^Research note: compare phenotype coverage/),
    );
    expect(screen.getByText('0 / 2000')).toBeInTheDocument();
  });

  it.each([
    ['the engine will not start', 'metadata', 'Unknown · Not yet checked'],
    ['the registry lookup fails', 'historical_pair', 'Unknown · Not yet checked'],
    ['the prediction is refused', 'predict', 'Crossed before in this programme'],
  ] as const)('reports the general text when %s', async (_name, operation, record) => {
    engine.answer(operation, () => {
      throw new EngineRefusal('INTERNAL', 'engine fault');
    });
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

  it('marks model-ready suggestions and lists them first, can suggest only those, and says nothing of an empty slot', async () => {
    // GID_2 trains GY only; NOGENO_4 is listed everywhere but has no genotype in the dataset.
    const ready = ['GID_1', 'GID_3', 'NOGENO_4'];
    engine.answer('metadata', () =>
      engineMetadata({ GY: [...ready, 'GID_2'], DTF: ready, NO: ready, LB: ready }),
    );
    const user = await renderView();
    expect(screen.queryByText('No genotype')).toBeNull();
    expect(slot('B')).toHaveValue('');
    await user.click(slot('A'));
    const options = () =>
      within(screen.getByRole('listbox', { name: 'Parent A suggestions' }))
        .getAllByRole('option')
        .map((option) => [
          option.querySelector('.font-mono')?.textContent,
          within(option).queryByRole('img', { name: 'Model-ready' }) !== null,
        ]);
    await screen.findAllByRole('img', { name: 'Model-ready' });
    expect(options()).toEqual([
      ['GID_1', true],
      ['GID_3', true],
      ['GID_2', false],
      ['NOGENO_4', false],
    ]);
    await user.click(screen.getByRole('checkbox', { name: 'Suggest model-ready lines only' }));
    await user.click(slot('A'));
    expect(options()).toEqual([
      ['GID_1', true],
      ['GID_3', true],
    ]);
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

  it('fills a slot again when the same line is chosen again after an edit, not on going back to that visit', async () => {
    const user = await renderView('/cross-lab?a=GID_1&b=GID_2');
    await user.clear(slot('A'));
    await user.type(slot('A'), 'GID_3');

    // A second "Use as Parent A" on the same line: the address is the same, the choice is new.
    await act(async () => navigateTo('/cross-lab?a=GID_1&b=GID_2'));
    expect(slot('A')).toHaveValue('GID_1');

    // Going back to that visit from another view keeps what was typed since.
    await user.clear(slot('A'));
    await user.type(slot('A'), 'GID_3');
    await act(async () => navigateTo('/lines'));
    expect(screen.queryByRole('textbox', { name: 'Parent A' })).toBeNull();
    await act(async () => navigateTo(-1));
    expect(slot('A')).toHaveValue('GID_3');
    expect(slot('B')).toHaveValue('GID_2');
  });

  it('keeps the pair and its analysis when left, and fills only the slot a later address names', async () => {
    const user = await renderView('/cross-lab?a=GID_1&b=GID_2');
    await user.click(screen.getByRole('button', { name: 'Analyze Cross' }));
    expect(await screen.findByText('Analysis complete')).toBeInTheDocument();
    cleanup();

    // Back through the sidebar: no parents in the address, nothing lost and nothing asked again.
    await renderView('/cross-lab');
    expect(slot('A')).toHaveValue('GID_1');
    expect(slot('B')).toHaveValue('GID_2');
    expect(screen.getByText('Analysis complete')).toBeInTheDocument();
    expect(estimateCell('Grain Yield')).toHaveTextContent('4,123');
    expect(operations().filter((operation) => operation === 'predict')).toHaveLength(1);
    cleanup();

    // "Use as Parent A" elsewhere names only A: B stays.
    await renderView('/cross-lab?a=GID_3');
    expect(slot('A')).toHaveValue('GID_3');
    expect(slot('B')).toHaveValue('GID_2');
    expect(screen.queryByText('Analysis complete')).toBeNull();
  });

  it('treats the list as empty when it cannot be loaded', async () => {
    setUp({ linesFail: true });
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

describe('CrossLabView research notes', () => {
  it('keeps a saved note on the pair in the workspace and lists it, newest first, for either order of the pair', async () => {
    engine.answer('predict', (request) => prediction(String(request.parent_a), String(request.parent_b)));
    const user = await renderView('/cross-lab?a=GID_1&b=GID_2');
    await user.click(screen.getByRole('button', { name: 'Analyze Cross' }));
    expect(await screen.findByText('Analysis complete')).toBeInTheDocument();
    const list = () => screen.getByText('Research Notes').closest('[data-slot=card]') as HTMLElement;
    expect(await within(list()).findByText('No research notes on this pair yet.')).toBeInTheDocument();

    for (const text of ['first look', '  check lodging in the wet season  ']) {
      await user.click(screen.getByRole('button', { name: 'Add Research Note' }));
      const dialog = await screen.findByRole('dialog', { name: 'Add Research Note' });
      expect(within(dialog).getByRole('button', { name: 'Save Note' })).toBeDisabled();
      await user.type(within(dialog).getByRole('textbox', { name: 'Note' }), text);
      await user.click(within(dialog).getByRole('button', { name: 'Save Note' }));
      await vi.waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    }
    await vi.waitFor(() =>
      expect(
        within(list())
          .getAllByRole('listitem')
          .map((item) => item.querySelector('p')?.textContent),
      ).toEqual(['check lodging in the wet season', 'first look']),
    );
    // Stored under the pair in one order, as the workspace keeps it.
    expect((await services.notes.forPair('GID_2', 'GID_1')).map((note) => note.text)).toEqual([
      'check lodging in the wet season',
      'first look',
    ]);
  });
  it("lists the notes typed into the pair's saved candidates beside its research notes", async () => {
    await services.candidates.create({
      name: 'Earlier pick',
      parentA: 'GID_2',
      parentB: 'GID_1',
      notes: 'kept from Breed Designer',
    });
    engine.answer('predict', (request) => prediction(String(request.parent_a), String(request.parent_b)));
    const user = await renderView('/cross-lab?a=GID_1&b=GID_2');
    await user.click(screen.getByRole('button', { name: 'Analyze Cross' }));
    const list = () => screen.getByRole('list', { name: 'Research notes on this pair' });
    const item = await within(await vi.waitFor(list)).findByText('kept from Breed Designer');
    expect(item.closest('li')).toHaveTextContent('Note of the candidate “Earlier pick”');

    // A candidate saved here shows its note at once.
    await user.click(await screen.findByRole('button', { name: 'Save Candidate' }));
    const dialog = await screen.findByRole('dialog', { name: 'Save Cross Candidate' });
    const name = within(dialog).getByRole('textbox', { name: 'Candidate name' });
    await user.clear(name);
    await user.type(name, 'Second look');
    await user.type(
      within(dialog).getByRole('textbox', { name: 'Research notes' }),
      'cross in the dry season',
    );
    await user.click(within(dialog).getByRole('button', { name: 'Save Candidate' }));
    await vi.waitFor(() => expect(within(list()).getByText('cross in the dry season')).toBeInTheDocument());
  });
});

describe('CrossLabView saving', () => {
  /** The engine echoes the ids in its own spelling, and its prediction disagrees with the registry lookup. */
  async function analysed() {
    engine.answer('predict', (request) => ({
      ...prediction(String(request.parent_a).toLowerCase(), String(request.parent_b).toLowerCase()),
      is_historical_pair: false,
    }));
    const user = await renderView('/cross-lab?a=gid_1&b=gid_2');
    await user.click(screen.getByRole('button', { name: 'Analyze Cross' }));
    await user.click(await screen.findByRole('button', { name: 'Save Candidate' }));
    return user;
  }

  it('saves exactly what the engine answered, with the historical answer the screen showed', async () => {
    const user = await analysed();
    expect(screen.getByText('Crossed before in this programme')).toBeInTheDocument();
    const dialog = screen.getByRole('dialog', { name: 'Save Cross Candidate' });
    expect(within(dialog).getByRole('textbox', { name: 'Candidate name' })).toHaveValue('GID_1 × GID_2');
    // Nothing is tagged for the breeder; a tag typed without Enter or "Add" is kept on saving.
    expect(within(dialog).queryByRole('button', { name: /^Remove tag/ })).toBeNull();
    await user.type(within(dialog).getByRole('textbox', { name: 'Add tag' }), ' pilot {Enter}');
    await user.type(within(dialog).getByRole('textbox', { name: 'Add tag' }), 'Pilot ');
    await user.click(within(dialog).getByRole('button', { name: 'Add' }));
    await user.type(within(dialog).getByRole('textbox', { name: 'Add tag' }), 'field trial');
    await user.click(within(dialog).getByRole('button', { name: 'For Review' }));
    await user.type(within(dialog).getByRole('textbox', { name: 'Research notes' }), 'worth a look');
    await user.click(within(dialog).getByRole('button', { name: 'Save Candidate' }));

    await vi.waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    const saved = await services.candidates.list();
    expect(saved).toHaveLength(1);
    expect(saved[0]).toMatchObject({
      name: 'GID_1 × GID_2',
      parentA: 'gid_1',
      parentB: 'gid_2',
      notes: 'worth a look',
      source: 'cross-lab',
      reviewStatus: 'review',
      tags: ['pilot', 'Pilot', 'field trial'],
      analysis: {
        bundleVersion: 'final-v1',
        predictions: prediction('gid_1', 'gid_2').predictions,
        isHistoricalPair: true,
      },
    });
    expect(Object.keys(saved[0].analysis!)).toEqual(['bundleVersion', 'predictions', 'isHistoricalPair']);
    expect(screen.getByText('Analysis complete')).toBeInTheDocument();
  });

  it.each([
    ['the name is taken', 'GID_1 × GID_2', 'A candidate named "GID_1 × GID_2" already exists.'],
    ['the name is blank', '   ', 'Could not save candidate. Candidate name must not be empty.'],
  ])('keeps the dialog open with its fields when the store refuses (%s)', async (_case, name, text) => {
    await services.candidates.create({ name: 'gid_1 × gid_2', parentA: 'GID_1', parentB: 'GID_2' });
    const user = await analysed();
    const dialog = screen.getByRole('dialog', { name: 'Save Cross Candidate' });
    const nameInput = within(dialog).getByRole('textbox', { name: 'Candidate name' });
    await user.clear(nameInput);
    await user.type(nameInput, name);
    await user.click(within(dialog).getByRole('button', { name: 'Save Candidate' }));
    expect(await within(dialog).findByRole('alert')).toHaveTextContent(text);
    expect(nameInput).toHaveValue(name);
    expect(within(dialog).getByRole('button', { name: 'Save Candidate' })).toBeEnabled();
    expect(await services.candidates.count()).toBe(1);
  });

  it('offers to update the candidate that already holds the pair, replacing only its analysis', async () => {
    const earlier = await services.candidates.create({
      name: 'Kept name',
      parentA: 'GID_2',
      parentB: 'GID_1',
      notes: 'kept notes',
      tags: ['kept'],
      source: 'manual',
    });
    const user = await analysed();
    const dialog = screen.getByRole('dialog', { name: 'Save Cross Candidate' });
    expect(await within(dialog).findByText('This pair is already saved as "Kept name".')).toBeInTheDocument();
    await user.click(within(dialog).getByRole('button', { name: 'Update the existing candidate' }));

    await vi.waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(screen.getByText('Updated the existing candidate "Kept name".')).toBeInTheDocument();
    const [updated] = await services.candidates.list();
    expect(updated).toMatchObject({ id: earlier.id, name: 'Kept name', notes: 'kept notes', tags: ['kept'] });
    expect(updated.analysis?.predictions).toEqual(prediction('gid_1', 'gid_2').predictions);
    expect((await services.candidates.events(earlier.id)).map((event) => event.kind)).toEqual([
      'created',
      'analysis',
    ]);
  });

  it("offers the pair's latest research note as the candidate's notes", async () => {
    await services.notes.add('GID_2', 'GID_1', 'older note');
    await services.notes.add('GID_1', 'GID_2', 'Check lodging in the wet season.');
    const user = await analysed();
    const dialog = screen.getByRole('dialog', { name: 'Save Cross Candidate' });
    await user.click(await within(dialog).findByRole('button', { name: 'Use the latest research note' }));
    expect(within(dialog).getByRole('textbox', { name: 'Research notes' })).toHaveValue(
      'Check lodging in the wet season.',
    );
  });
});

describe('CrossLabView evidence for the pair', () => {
  const records = (gyValue: number | null, dtf: number | null) => [
    ...(gyValue === null ? [] : [{ trait: 'GY', value: gyValue, unit: 'kg/ha', observationCount: 2 }]),
    ...(dtf === null ? [] : [{ trait: 'DTF', value: dtf, unit: 'days', observationCount: 1 }]),
  ];
  // The band is 3,622–4,624 kg/ha for GY and 94.3–102.3 days for DTF; KID_4 has only one of the two parents.
  const FAMILY = [
    ...LINES,
    lineRecord('KID_1', {
      knownParents: ['GID_2', 'GID_1'],
      estimates: records(4000, null),
      phenotypeObservations: 2,
    }),
    lineRecord('KID_2', {
      knownParents: ['GID_1', 'GID_2'],
      estimates: records(5000, 99),
      phenotypeObservations: 3,
    }),
    lineRecord('KID_3', {
      knownParents: ['GID_1', 'GID_2'],
      estimates: records(null, 110),
      phenotypeObservations: 4,
    }),
    lineRecord('KID_4', { knownParents: ['GID_1', 'GID_3'], estimates: records(4000, 99) }),
  ];
  beforeEach(() => setUp({ lines: FAMILY }));

  const descendantRows = () =>
    bodyCells(screen.getByRole('table', { name: 'Recorded descendants of this cross' }));
  const countRow = () => screen.getByText('Recorded descendant count').nextElementSibling;

  it('counts and lists the recorded offspring from the pedigree before any analysis, for either order', async () => {
    const user = await renderView('/cross-lab?a=GID_2&b=GID_1');
    expect(countRow()).toHaveTextContent('3 lines in the pedigree');
    expect(screen.getByText('Phenotype observations').nextElementSibling).toHaveTextContent(
      '9 records on its recorded offspring',
    );
    expect(descendantRows()).toEqual([
      ['KID_1', '4,000 (2)', '—', '—', '—'],
      ['KID_2', '5,000 (2)', '99.0 (1)', '—', '—'],
      ['KID_3', '—', '110.0 (1)', '—', '—'],
    ]);
    expect(engine.requests.map((request) => request.operation)).not.toContain('historical_pair');
    await choosePair(user, 'GID_1', 'GID_3');
    expect(countRow()).toHaveTextContent('1 line in the pedigree');
    await choosePair(user, 'GID_2', 'GID_3');
    expect(countRow()).toHaveTextContent('None in the pedigree');
    expect(screen.queryByRole('table', { name: 'Recorded descendants of this cross' })).toBeNull();
  });

  it('draws the offspring against the predicted band and says how many fall inside', async () => {
    const user = await renderView('/cross-lab?a=GID_1&b=GID_2');
    await user.click(screen.getByRole('button', { name: 'Analyze Cross' }));
    const tallies = await screen.findByRole('list', {
      name: 'Recorded descendants against the predicted band',
    });
    expect(
      within(tallies)
        .getAllByRole('listitem')
        .map((item) => item.textContent),
    ).toEqual([
      'GY: 1 of 2 recorded descendants fall inside the predicted band.',
      'DTF: 1 of 2 recorded descendants fall inside the predicted band.',
    ]);
    const plot = screen.getByRole('img', { name: (name) => name.startsWith('Parents, cross mean') });
    expect(plot.querySelectorAll('[data-testid="strip-observed"]')).toHaveLength(4);
    // Read from the keyboard, a strip names the offspring's values too.
    await user.click(plot);
    await user.keyboard('{ArrowRight}');
    expect(
      within(plot.closest('figure')!).getByText(/^Grain Yield: .* kg\/ha · recorded offspring 4,000, 5,000$/),
    ).toBeInTheDocument();
  });

  it("shows each parent's own records", async () => {
    await renderView('/cross-lab?a=GID_1&b=GID_3');
    const parentA = screen.getByRole('group', { name: 'Parent A' });
    expect(within(parentA).getByText('GY').nextElementSibling).toHaveTextContent('3,900 (3 records)');
    expect(within(parentA).getByText('DTF').nextElementSibling).toHaveTextContent('No records');
  });
});

describe('CrossLabView from the keyboard', () => {
  it('goes to Parent A on "/", on to the empty slot on Enter, analyses on Enter, and saves on Ctrl+S', async () => {
    const user = await renderView();
    await user.keyboard('/');
    expect(slot('A')).toHaveFocus();
    expect(slot('A')).toHaveValue('');
    await user.keyboard('GID_1{Enter}');
    expect(slot('B')).toHaveFocus();
    await user.keyboard('GID_2{Enter}');
    expect(await screen.findByText('Analysis complete')).toBeInTheDocument();
    expect(operations()).toEqual(['metadata', 'historical_pair', 'predict']);
    expect(screen.getByRole('button', { name: 'Save Candidate' })).toHaveAttribute(
      'aria-keyshortcuts',
      'Control+S',
    );

    await user.keyboard('{Control>}s{/Control}');
    const dialog = await screen.findByRole('dialog', { name: 'Save Cross Candidate' });
    // Inside the dialog the shortcut does nothing: the breeder confirms there.
    await user.keyboard('{Control>}s{/Control}');
    expect(await services.candidates.count()).toBe(0);
    await user.keyboard('{Enter}');
    expect(await screen.findByText('Saved as the candidate "GID_1 × GID_2".')).toBeInTheDocument();
    expect(await services.candidates.count()).toBe(1);
    // The focus is back in the slot the save was asked from.
    await vi.waitFor(() => expect(slot('B')).toHaveFocus());
    expect(dialog).not.toBeInTheDocument();
  });

  it('does nothing on Enter or Ctrl+S while the pair cannot be analysed or saved', async () => {
    const user = await renderView();
    await user.click(slot('A'));
    await user.keyboard('GID_9{Enter}');
    expect(slot('A')).toHaveFocus();
    await user.keyboard('{Control>}s{/Control}');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(operations()).not.toContain('predict');
  });

  it('clears what the last save came to once the pair changes', async () => {
    const user = await renderView('/cross-lab?a=GID_1&b=GID_2');
    await user.click(screen.getByRole('button', { name: 'Analyze Cross' }));
    await user.click(await screen.findByRole('button', { name: 'Save Candidate' }));
    const dialog = screen.getByRole('dialog', { name: 'Save Cross Candidate' });
    await user.click(within(dialog).getByRole('button', { name: 'Save Candidate' }));
    const saved = 'Saved as the candidate "GID_1 × GID_2".';
    expect(await screen.findByText(saved)).toBeInTheDocument();
    await user.clear(slot('B'));
    await user.type(slot('B'), 'GID_3');
    expect(screen.queryByText(saved)).toBeNull();
  });
});
