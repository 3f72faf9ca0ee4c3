// Model Insights over a fake host's scripted engine: load states, trait models in engine order, limitations
// and translations.
import { configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { EngineMetadata, TraitCapabilities } from '@/engine/types';
import { LanguageProvider } from '@/i18n/language';
import type { Services } from '@/services/services';
import { engineMetadata, withFakeEngine, type FakeEngine } from '@/test-support/fake-engine';
import { fakeHost } from '@/test-support/fake-host';
import { importedProgramme, servicesOver, withActiveProgramme, withServices } from '@/test-support/services';
import { bodyCells } from '@/test-support/table-cells';
import { ModelInsightsView } from './ModelInsightsView';

vi.setConfig({ testTimeout: 20_000 });
// The plots load with the chart library, which can take more than a second on a busy machine.
configure({ asyncUtilTimeout: 5000 });

function trait(
  units: string,
  directions: string[],
  config: Record<string, unknown>,
  limits: string[],
): TraitCapabilities {
  return {
    prediction_enabled: true,
    ranking_enabled: true,
    units,
    ranking_directions: directions,
    training_pair_count: 812,
    training_parent_count: 64,
    training_parent_ids: [],
    model_configuration: config as TraitCapabilities['model_configuration'],
    known_limitations: limits,
  };
}

// The trainer's configuration as the bundle writes it.
const GY_MODEL = {
  family: 'single-step GBLUP',
  fixed_effects: "contemporary groups (trials: each line's mean split into its trials' means)",
  contemporary_groups: 302,
  variance_estimator: 'REML',
  lambda: 6.299,
  heritability: 0.241,
  genomic_weight: 0.95,
  records: 17564,
  markers: 20000,
  solver: 'PCG',
  progeny_kernel: 'recombinant inbred lines',
  spread_scale: 1.341,
};
const SHARED = 'Validation uses records of the same programme; there is no independent data set.';
const METADATA: EngineMetadata = {
  ...engineMetadata(),
  review_status:
    'engineering release candidate; target-device resources and breeder/scientific sign-off pending',
  // The engine's own order, which the view keeps.
  traits: {
    LB: trait('SES IRRI rating points', ['minimize'], { family: 'ridge', alpha: 3.5 }, [
      SHARED,
      'Controlled LB stress was not estimable in development.',
    ]),
    DTF: {
      ...trait('days', ['minimize', 'maximize'], { family: 'ridge' }, [SHARED]),
      validation: {
        cross_validated_mae: 1.828,
        parent_disjoint_mae: 2.145,
        cross_validated_spearman: 0.668,
        parent_disjoint_spearman: 0.5854,
        baseline_mae: 2.524,
        forward_r: 0.6377,
        // Held-out crosses; the third has no prediction and is left out.
        cross_validated_points: { predicted: [97.5, 95.04, null], observed: [98, 96.16, 99] },
      },
    },
    GY: {
      ...trait('kg/ha', ['maximize'], GY_MODEL, []),
      validation: { forward_r: null },
    },
    NO: trait('modified SES IRRI rating points', ['minimize'], { family: 'gblup', records: 7121 }, [SHARED]),
  },
};

let services: Services;
let engine: FakeEngine;

function renderView() {
  return render(
    withServices(
      services,
      <LanguageProvider>
        <ModelInsightsView />
      </LanguageProvider>,
    ),
  );
}

beforeEach(() => {
  const host = fakeHost();
  engine = withFakeEngine(host, { metadata: () => METADATA });
  services = servicesOver(host);
});
afterEach(async () => {
  localStorage.clear();
  vi.restoreAllMocks();
  await services.engine.stop();
});

describe('ModelInsightsView', () => {
  it('announces the metadata load, and shows only the alert when the engine is down', async () => {
    engine.answer('metadata', () => ({ ...METADATA, artifact_version: '1.0.0' }));
    vi.spyOn(console, 'error').mockImplementation(() => {});
    renderView();
    expect(screen.getByRole('status')).toHaveTextContent('Loading the model description...');
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'Local Tandura data or services could not be loaded.',
    );
    expect(screen.queryByText('Model Overview')).not.toBeInTheDocument();
  });

  it.each([
    [
      'english',
      "Genomic prediction from 17,564 lines' records and 20,000 markers; heritability 0.24 (one plot); trials as fixed effects",
      ['Variance ratio λ (σe² / σu²)', '6.299'],
      ['Equation solver', 'PCG'],
    ],
    [
      'indonesian',
      'Prediksi genomik dari catatan 17.564 galur dan 20.000 penanda; heritabilitas 0,24 (satu petak); percobaan sebagai pengaruh tetap',
      ['Rasio ragam λ (σe² / σu²)', '6,299'],
      ['Metode penyelesaian persamaan', 'PCG'],
    ],
  ])(
    'states each trait model in words in %s, the figures behind Details',
    async (language, sentence, ...figures) => {
      localStorage.setItem('tandura-language', language);
      renderView();
      const [traitTable] = await screen.findAllByRole('table');
      const gy = within(traitTable).getByText('GY').closest('tr')!;
      expect(within(gy).getByText(sentence)).toBeInTheDocument();
      const details = gy.querySelector('details')!;
      expect(details.open).toBe(false);
      expect(details.querySelector('summary')).toHaveTextContent(
        language === 'english' ? 'Details' : 'Rincian',
      );
      for (const [label, value] of figures) {
        expect(within(details).getByText(label).nextElementSibling).toHaveTextContent(value);
      }
      // No code names reach the breeder outside the disclosure.
      const outside = traitTable.cloneNode(true) as HTMLElement;
      outside.querySelectorAll('details').forEach((node) => node.remove());
      expect(outside.textContent).not.toMatch(/lambda|genomic_weight|spread_scale|solver|PCG|GBLUP/);
    },
  );

  it('lists trait models in the engine order, with a dash for a model it cannot describe', async () => {
    renderView();
    const [traitTable, validationTable] = await screen.findAllByRole('table');
    const rows = within(traitTable).getAllByRole('row').slice(1);
    expect(rows.map((row) => within(row).getAllByRole('cell')[0].textContent)).toEqual([
      'LB',
      'DTF',
      'GY',
      'NO',
    ]);
    expect(within(rows[1]).getAllByRole('cell')[1].querySelector('p')).toHaveTextContent(/^—$/);
    expect(
      within(validationTable).getByRole('columnheader', { name: 'Spearman (parent-disjoint)' }),
    ).toBeInTheDocument();
    expect(screen.getByText('Crosses recorded in the pedigree').nextElementSibling).toHaveTextContent(
      '4,321',
    );
    expect(
      screen.getByText('DTF: days | 812 training pairs | 64 eligible parents | Minimize / Maximize'),
    ).toBeInTheDocument();
  });

  it('fills one validation row per trait and states the criterion behind the neutral status', async () => {
    renderView();
    const [, validationTable] = await screen.findAllByRole('table');
    const dashes = Array<string>(6).fill('—');
    expect(bodyCells(validationTable)).toEqual([
      ['LB', ...dashes],
      ['DTF', '1.83', '2.15', '0.668', '0.585', '2.52', '0.638'],
      ['GY', ...dashes],
      ['NO', ...dashes],
    ]);
    expect(screen.getByText('Validation status').nextElementSibling).toHaveTextContent(
      'Validation figures shown per trait',
    );
    expect(screen.queryByText('Historical validation passed')).not.toBeInTheDocument();
    expect(screen.getByText(/^Validation is shown as passed only when, for every trait/)).toBeInTheDocument();
  });

  it("plots each trait's held-out crosses against the line of exact prediction, with the points as a table", async () => {
    renderView();
    const caption = 'Days to Flowering (DTF): predicted against observed';
    const table = await screen.findByRole('table', { name: caption });
    expect(bodyCells(table)).toEqual([
      ['97.5', '98.0'],
      ['95.0', '96.2'],
    ]);
    const plot = screen.getByRole('img', { name: (name) => name.startsWith(caption) });
    expect(plot.querySelectorAll('circle')).toHaveLength(2);
    expect(plot.querySelector('[data-testid="scatter-diagonal"]')).not.toBeNull();
    // The keyboard reads the points from the left.
    fireEvent.keyDown(plot, { key: 'ArrowRight' });
    expect(
      within(plot.closest('figure')!).getByText('Predicted 95.0 days · observed 96.2 days'),
    ).toBeInTheDocument();
    const gy = document.querySelector<HTMLElement>('[data-validation-trait="GY"]')!;
    expect(
      within(gy).getByText('The model holds no held-out predictions for this trait.'),
    ).toBeInTheDocument();
  });

  it('names the programme in use and states training and ranking as the bundle records them', async () => {
    const host = fakeHost();
    engine = withFakeEngine(host, { metadata: () => METADATA });
    withActiveProgramme(host, importedProgramme());
    services = servicesOver(host);
    renderView();
    const value = (label: string) => screen.getByText(label).nextElementSibling;
    expect(await screen.findByText('Delta diversity panel')).toBeInTheDocument();
    expect(value('Programme')).toHaveTextContent('Delta diversity panel');
    expect(value('Training')).toHaveTextContent('2 trait models fitted to 24,685 records');
    // Only DTF has figures, and they meet the criterion.
    expect(value('Predictive ranking')).toHaveTextContent('1 of 4 traits meet the validation criterion');
    const page = document.body.textContent ?? '';
    expect(page).not.toMatch(/INIA|Pending|Completed|frozen model cards|sign-off/);
  });

  it.each([
    ['the sample, which names none', undefined, 'Recombinant inbred lines, selected at F∞'],
    [
      'lines selected at F4',
      { type: 'ril', generation: '4' },
      'Recombinant inbred lines, plants selected at F4',
    ],
    ['doubled haploids', { type: 'dh' }, 'Doubled haploids of the F1'],
  ])('says which progeny the spread describes: %s', async (_case, progeny, text) => {
    const host = fakeHost();
    engine = withFakeEngine(host, { metadata: () => ({ ...METADATA, ...(progeny ? { progeny } : {}) }) });
    services = servicesOver(host);
    renderView();
    const label = (await screen.findAllByText('Progeny')).find((node) => node.tagName === 'DT');
    expect(label?.nextElementSibling).toHaveTextContent(text);
  });

  it('says where the spread is withheld, and why', async () => {
    const host = fakeHost();
    const table = [
      {
        code: 'GY',
        name: 'Grain Yield',
        unit: 'kg/ha',
        decimals: 0,
        directions: ['maximize'],
        kind: 'continuous',
        modelled: true,
      },
      {
        code: 'DTF',
        name: 'Days to Flowering',
        unit: 'days',
        decimals: 1,
        directions: ['minimize', 'maximize'],
        kind: 'continuous',
        modelled: true,
        spread_unavailable: { code: 'short_map', reason: 'the markers span 150 cM on 1 chromosome' },
      },
    ];
    engine = withFakeEngine(host, { metadata: () => ({ ...METADATA, trait_table: table }) });
    services = servicesOver(host);
    renderView();
    const note = await waitFor(() => {
      const found = document.querySelector('[data-spread-unavailable="DTF"]');
      expect(found).not.toBeNull();
      return found!;
    });
    expect(note).toHaveTextContent('The markers cover too little of the genome');
    expect(note).toHaveTextContent('150 cM on 1 chromosome');
    expect(document.querySelector('[data-spread-unavailable="GY"]')).toBeNull();
  });

  it('lists each shared limitation once, and not the bundle’s review status, a developer’s note', async () => {
    renderView();
    const list = await screen.findByRole('list');
    expect(
      within(list)
        .getAllByRole('listitem')
        .map((item) => item.textContent),
    ).toEqual([SHARED, 'Controlled LB stress was not estimable in development.']);
  });

  it('translates fixed texts and known engine texts in Bahasa Indonesia', async () => {
    localStorage.setItem('tandura-language', 'indonesian');
    renderView();
    expect(await screen.findByText('Program pemuliaan padi simulasi (bukan data nyata)')).toBeInTheDocument();
    expect(
      screen.getByText('Stres LB terkontrol tidak dapat diestimasi selama pengembangan.'),
    ).toBeInTheDocument();
    expect(screen.getByText(/^DTF: hari \|.*Minimalkan \/ Maksimalkan$/)).toBeInTheDocument();
  });
});
