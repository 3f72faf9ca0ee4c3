// The decision views under a programme of other traits than the sample's: PH in cm (either direction), CHALK
// (a 1–9 rating), FT (named with texts the catalogue also has, shown as written) and HR (not modelled). They
// show exactly those traits, and a candidate saved under the sample's four keeps all of them.
import { cleanup, configure, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { ReactNode } from 'react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { EngineTraitEntry } from '@/engine/types';
import { catalogue } from '@/i18n/catalogue';
import { LanguageProvider } from '@/i18n/language';
import { translate } from '@/i18n/translate';
import { TraitTableProvider } from '@/programme/trait-table-context';
import { traitsFromTable } from '@/programme/traits';
import type { AnalysisSnapshot } from '@/services/candidate-types';
import type { Services } from '@/services/services';
import {
  EngineRefusal,
  OTHER_TRAIT_TABLE,
  engineMetadataWithTable,
  withFakeEngine,
  type EngineRequestLine,
  type FakeEngine,
} from '@/test-support/fake-engine';
import { fakeHost } from '@/test-support/fake-host';
import { withWorkspaceDatabase } from '@/test-support/fake-workspace-database';
import {
  importedProgramme,
  lineRecord,
  previewServices,
  servicesOver,
  withActiveProgramme,
  withReferenceData,
  withServices,
} from '@/test-support/services';
import { bodyCells } from '@/test-support/table-cells';
import { breedSettingsKey } from './breed-designer/breed-settings';
import { BreedDesignerView } from './breed-designer/BreedDesignerView';
import { CandidateWorkspaceView } from './candidates/CandidateWorkspaceView';
import { CrossLabView } from './cross-lab/CrossLabView';

configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 30000 });

const TABLE: EngineTraitEntry[] = [
  ...OTHER_TRAIT_TABLE.slice(0, 2),
  {
    code: 'FT',
    name: 'Days to Flowering',
    unit: 'days',
    decimals: 0,
    directions: ['minimize'],
    kind: 'continuous',
    modelled: true,
  },
  ...OTHER_TRAIT_TABLE.slice(2),
];
const PROGRAMME_TRAITS = traitsFromTable(TABLE);
const HR_REASON = 'only 3 lines with records; at least 8 are needed';
const PROGRAMME = importedProgramme();

const LINES = [
  lineRecord('L1', {
    estimates: [
      { trait: 'PH', value: 98.4, unit: 'cm', observationCount: 2 },
      { trait: 'HR', value: 61.25, unit: '%', observationCount: 1 },
    ],
  }),
  lineRecord('L2', { estimates: [{ trait: 'PH', value: 110.6, unit: 'cm', observationCount: 3 }] }),
  lineRecord('L3'),
];

function predicted(request: EngineRequestLine) {
  const all = {
    PH: { value: 104.6, units: 'cm', progeny_sd: 3.2, usefulness: 99.1, usefulness_direction: 'minimize' },
    CHALK: { value: 3.26, units: '1-9 score' },
    FT: { value: 88.4, units: 'days' },
  };
  const traits = (request.traits as string[] | undefined) ?? Object.keys(all);
  return {
    bundle_version: 'final-v1',
    parent_ids: [request.parent_a, request.parent_b],
    predictions: Object.fromEntries(traits.map((code) => [code, all[code as keyof typeof all]])),
    is_historical_pair: false,
  };
}

function ranked(request: EngineRequestLine) {
  const objectives = request.objectives as Record<string, string>;
  return {
    bundle_version: 'final-v1',
    objectives,
    weights: request.weights,
    criterion: 'mean',
    selected_fraction: 0.1,
    max_uses_per_parent: null,
    eligible_candidate_count: 1,
    candidates: [
      {
        parent_ids: ['L1', 'L2'],
        predictions: { PH: { value: 104.6, units: 'cm' }, CHALK: { value: 3.26, units: '1-9 score' } },
        application_prioritization_score: 0.91,
      },
    ],
  };
}

let services: Services;
let engine: FakeEngine;

function setUp() {
  const host = fakeHost();
  withReferenceData(host, LINES);
  withWorkspaceDatabase(host);
  withActiveProgramme(host, PROGRAMME);
  engine = withFakeEngine(host, {
    metadata: () => engineMetadataWithTable(TABLE, ['L1', 'L2', 'L3']),
    historical_pair: () => ({ is_historical_pair: false }),
    predict: predicted,
    rank: ranked,
  });
  services = servicesOver(host);
}

function renderUnder(view: ReactNode, traits = PROGRAMME_TRAITS) {
  const user = userEvent.setup();
  render(
    withServices(
      services,
      <LanguageProvider>
        <TraitTableProvider traits={traits}>
          <MemoryRouter>{view}</MemoryRouter>
        </TraitTableProvider>
      </LanguageProvider>,
    ),
  );
  return user;
}

beforeEach(() => {
  localStorage.clear();
  setUp();
});
afterEach(async () => {
  cleanup();
  await services.engine.stop();
});

describe('Cross Lab under a programme of other traits', () => {
  async function analyse(t: (text: string) => string = (text) => text) {
    const user = renderUnder(<CrossLabView />);
    await user.type(await screen.findByRole('textbox', { name: t('Parent A') }), 'L1');
    await user.type(screen.getByRole('textbox', { name: t('Parent B') }), 'L2');
    await user.keyboard('{Escape}');
    await user.click(screen.getByRole('button', { name: t('Analyze Cross') }));
    await screen.findByText(t('Analysis complete'));
    return user;
  }

  it('estimates its modelled traits in their decimals, says why one has no model, and plots only those', async () => {
    await analyse();
    // Without a list the engine answers for every modelled trait.
    expect(engine.requests.find((request) => request.operation === 'predict')?.traits).toBeUndefined();
    const estimates = screen.getByRole('table', { name: 'Modeled Cross-level Estimates' });
    expect(bodyCells(estimates)).toEqual([
      ['Plant height (PH)', '105', '3', '99Lowest 10% of progeny', 'cm', 'Lower / Higher'],
      ['Chalk score (CHALK)', '3.3', '—', '—', '1-9 score', 'Minimize'],
      ['Days to Flowering (FT)', '88', '—', '—', 'days', 'Minimize'],
      ['Head rice (HR)', `Not modelled: ${HR_REASON}`],
    ]);
    const plot = await screen.findByRole('table', { name: 'Parents, cross mean and progeny spread' });
    expect(bodyCells(plot).map((row) => row.slice(0, 4))).toEqual([
      ['PH', '98', '111', '105'],
      ['CHALK', '—', '—', '3.3'],
      ['FT', '—', '—', '88'],
    ]);
    // The parents' own records cover every trait the programme records, the unmodelled one too.
    const parentA = screen.getByRole('group', { name: 'Parent A' });
    expect(within(parentA).getByText('HR').nextElementSibling).toHaveTextContent('61.3 (1 record)');
    expect(screen.queryByText(/Grain Yield|GY/)).toBeNull();
  });

  it('names the programme’s own traits when the engine refuses one, in either language', async () => {
    engine.answer('predict', () => {
      throw new EngineRefusal('TRAIT_INVALID', 'unknown trait');
    });
    const user = renderUnder(<CrossLabView />);
    await user.type(await screen.findByRole('textbox', { name: 'Parent A' }), 'L1');
    await user.type(screen.getByRole('textbox', { name: 'Parent B' }), 'L2');
    await user.keyboard('{Escape}');
    await user.click(screen.getByRole('button', { name: 'Analyze Cross' }));
    expect(
      await screen.findByText('Select one of this programme’s traits: PH, CHALK, FT.'),
    ).toBeInTheDocument();
    expect(screen.queryByText(/GY, DTF/)).toBeNull();
  });

  it('shows the programme’s own names and units as written in Bahasa Indonesia', async () => {
    localStorage.setItem('tandura-language', 'indonesian');
    await analyse((text) => translate(catalogue, 'indonesian', text));
    const row = screen.getByRole('row', { name: /\(FT\)/ });
    expect(within(row).getAllByRole('cell')[0]).toHaveTextContent('Days to Flowering (FT)');
    expect(within(row).getAllByRole('cell')[4]).toHaveTextContent(/^days$/);
    // The import's reason is its words, not the programme's: they are translated.
    expect(screen.getByTestId('not-modelled-HR')).toHaveTextContent(
      'Tidak dimodelkan: hanya 3 galur yang memiliki catatan; diperlukan paling sedikit 8',
    );
  });
});

describe('Breed Designer under a programme of other traits', () => {
  const weightFields = () =>
    screen
      .getAllByRole('spinbutton', { name: / weight$/ })
      .map((field) => field.closest('label')?.textContent);

  async function renderDesigner() {
    const user = renderUnder(<BreedDesignerView />);
    await waitFor(() =>
      expect(screen.getByRole('button', { name: 'Generate Candidate Pairs' })).toBeEnabled(),
    );
    return user;
  }

  it('weights each modelled trait, asks the direction of the one ranked either way, and ranks by them', async () => {
    const user = await renderDesigner();
    expect(screen.getByRole('spinbutton', { name: 'PH weight' })).toHaveValue(1);
    expect(screen.getByRole('spinbutton', { name: 'CHALK weight' })).toHaveValue(0);
    expect(screen.getByRole('spinbutton', { name: 'FT weight' })).toHaveValue(0);
    expect(screen.queryByRole('spinbutton', { name: /^(GY|DTF|NO|LB|HR) weight$/ })).toBeNull();
    expect(screen.getByText(`HR cannot be weighted: ${HR_REASON}`)).toBeInTheDocument();
    // Only PH may be ranked either way; CHALK and FT have their one direction.
    expect(
      screen.getAllByRole('combobox', { name: / priority$/ }).map((box) => box.textContent),
    ).toHaveLength(1);

    await user.click(screen.getByRole('button', { name: 'Generate Candidate Pairs' }));
    expect(screen.getByRole('alert')).toHaveTextContent(
      'Select a ranking direction for PH: lower or higher is better.',
    );
    await user.click(screen.getByRole('combobox', { name: 'PH priority' }));
    await user.click(await screen.findByRole('option', { name: 'Higher is better' }));
    await user.clear(screen.getByRole('spinbutton', { name: 'CHALK weight' }));
    await user.type(screen.getByRole('spinbutton', { name: 'CHALK weight' }), '0.5');
    await user.click(screen.getByRole('button', { name: 'Generate Candidate Pairs' }));
    await screen.findByText('L1 × L2', { exact: false });
    const request = engine.requests.find((line) => line.operation === 'rank')!;
    expect(request.objectives).toEqual({ PH: 'maximize', CHALK: 'minimize' });
    expect(request.weights).toEqual({ PH: 1, CHALK: 0.5 });
    // The trade-off plot offers the ranked traits by their programme names, then the score.
    await user.click(screen.getByRole('combobox', { name: 'Horizontal axis' }));
    expect((await screen.findAllByRole('option')).map((option) => option.textContent)).toEqual([
      'Plant height (PH)',
      'Chalk score (CHALK)',
      'Prioritization Score',
    ]);
  });

  it('says which weighted traits have no usefulness to rank by, and why', async () => {
    const withheld = { code: 'spread_scale', reason: 'spread scale 14' };
    const traits = traitsFromTable(
      TABLE.map((entry) => (entry.code === 'PH' ? { ...entry, spread_unavailable: withheld } : entry)),
    );
    renderUnder(<BreedDesignerView />, traits);
    const list = await screen.findByRole('list', { name: 'Traits without a progeny spread' });
    expect(list).toHaveTextContent(
      'PH has no usefulness to rank by: The marker effects carry too little of the genetic variance to predict the progeny spread.',
    );
  });

  it('drops stored settings of traits the programme lacks and keeps those of its own', async () => {
    localStorage.setItem(
      breedSettingsKey(PROGRAMME.id),
      JSON.stringify({
        weights: { GY: 3, DTF: 1, PH: 2, CHALK: 0.5, HR: 4 },
        priorities: { DTF: 'minimize', PH: 'minimize' },
      }),
    );
    await renderDesigner();
    await waitFor(() => expect(screen.getByRole('spinbutton', { name: 'PH weight' })).toHaveValue(2));
    expect(weightFields()).toEqual(['PH weight', 'CHALK weight', 'FT weight']);
    expect(screen.getByRole('spinbutton', { name: 'CHALK weight' })).toHaveValue(0.5);
    expect(screen.getByRole('combobox', { name: 'PH priority' })).toHaveTextContent('Lower is better');
  });
});

describe('the workspace under a programme of other traits', () => {
  const SAMPLE_SAVED: AnalysisSnapshot = {
    bundleVersion: 'final-v1',
    predictions: {
      GY: { value: 8512.34, units: 'kg/ha' },
      DTF: { value: 97.25, units: 'days' },
      NO: { value: 4.5, units: 'modified SES IRRI rating points' },
      LB: { value: 3.25, units: 'SES IRRI rating points' },
    },
    isHistoricalPair: false,
  };
  const OWN_SAVED: AnalysisSnapshot = {
    bundleVersion: 'final-v1',
    predictions: { PH: { value: 104.6, units: 'cm' }, CHALK: { value: 3.26, units: '1-9 score' } },
    objectives: { PH: 'maximize' },
    weights: { PH: 1 },
    applicationScore: 0.91,
    isHistoricalPair: false,
  };

  it('offers its traits and every trait a saved candidate holds, and compares both by what they saved', async () => {
    services = previewServices();
    await services.candidates.create({
      name: 'Own cross',
      parentA: 'L1',
      parentB: 'L2',
      source: 'breed-designer',
      analysis: OWN_SAVED,
    });
    // The newest is selected first.
    vi.setSystemTime(Date.now() + 60_000);
    const sample = await services.candidates.create({
      name: 'Sample cross',
      parentA: 'GID_1',
      parentB: 'GID_2',
      source: 'cross-lab',
      analysis: SAMPLE_SAVED,
    });
    vi.useRealTimers();
    const user = renderUnder(<CandidateWorkspaceView />);
    await waitFor(() => expect(screen.queryByText('Loading candidates…')).toBeNull());

    await user.click(screen.getByRole('button', { name: 'Columns' }));
    expect(screen.getAllByRole('menuitemcheckbox').map((item) => item.textContent)).toEqual([
      'Score',
      'PH',
      'CHALK',
      'FT',
      'GY',
      'DTF',
      'NO',
      'LB',
    ]);
    await user.keyboard('{Escape}');

    // The sample's candidate keeps all four saved traits, by code and as saved.
    const saved = within(screen.getByRole('region', { name: 'Saved modeled estimates' }));
    expect(saved.getByText(/^GY:/)).toHaveTextContent('GY: 8,512.3 kg/ha');
    expect(saved.getByText(/^NO:/)).toHaveTextContent('NO: 4.5 modified SES IRRI rating points');
    expect(sample.analysis?.predictions).toEqual(SAMPLE_SAVED.predictions);

    for (const name of ['Sample cross', 'Own cross']) {
      await user.click(screen.getByRole('checkbox', { name: `Compare ${name}` }));
    }
    await user.click(screen.getByRole('button', { name: /^Compare candidates/ }));
    const dialog = within(await screen.findByRole('dialog'));
    const rows = Object.fromEntries(
      dialog
        .getAllByRole('row')
        .slice(1)
        .map((row) => [
          within(row).getByRole('rowheader').textContent,
          within(row)
            .getAllByRole('cell')
            .map((cell) => cell.textContent),
        ]),
    );
    expect(Object.keys(rows).filter((label) => label!.endsWith(' estimate'))).toEqual([
      'PH estimate',
      'CHALK estimate',
      'FT estimate',
      'GY estimate',
      'DTF estimate',
      'NO estimate',
      'LB estimate',
    ]);
    expect(rows['PH estimate']).toEqual(['Not saved', '105 cm']);
    expect(rows['CHALK estimate']).toEqual(['Not saved', '3.3 1-9 score']);
    expect(rows['GY estimate']).toEqual(['8,512.3 kg/ha', 'Not saved']);
    expect(rows['LB estimate']).toEqual(['3.3 SES IRRI rating points', 'Not saved']);
  });
});
