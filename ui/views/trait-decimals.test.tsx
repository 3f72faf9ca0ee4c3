// Across views: raw engine and dataset values never reach the screen with more decimals than their trait has
// (yield whole, the other traits to one place), in either language.
import { configure, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { ReactElement } from 'react';
import { MemoryRouter } from 'react-router';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { PredictResult } from '@/engine/types';
import { catalogue } from '@/i18n/catalogue';
import { LanguageProvider } from '@/i18n/language';
import { translate } from '@/i18n/translate';
import type { Services } from '@/services/services';
import { SAMPLE_TRAITS } from '@/programme/traits';
import { engineMetadata, withFakeEngine } from '@/test-support/fake-engine';
import { fakeHost } from '@/test-support/fake-host';
import { withWorkspaceDatabase } from '@/test-support/fake-workspace-database';
import { lineRecord, servicesOver, withReferenceData, withServices } from '@/test-support/services';
import { BreedDesignerView } from './decide/breed-designer/BreedDesignerView';
import { CandidateWorkspaceView } from './decide/candidates/CandidateWorkspaceView';
import { CrossLabView } from './decide/cross-lab/CrossLabView';
import { LineExplorerView } from './explore/lines/LineExplorerView';

vi.setConfig({ testTimeout: 40_000 });
configure({ asyncUtilTimeout: 5000 });

// Values as long as arithmetic leaves them.
const RAW: Record<string, number> = {
  GY: 9209.333333333334,
  DTF: 96.66666666666667,
  NO: 5.123456789,
  LB: 3.0000000000000004,
};
const estimates = (scale: number) =>
  SAMPLE_TRAITS.map((trait) => ({
    trait: trait.code,
    value: RAW[trait.code] * scale,
    unit: trait.unit,
    observationCount: 3,
  }));
const LINES = [
  lineRecord('GID_1', { estimates: estimates(1), phenotypeObservations: 3 }),
  lineRecord('GID_2', { estimates: estimates(1.1), phenotypeObservations: 3 }),
];

function prediction(a: string, b: string): PredictResult {
  return {
    bundle_version: 'final-v1',
    parent_ids: [a, b],
    predictions: Object.fromEntries(
      SAMPLE_TRAITS.map((trait) => [
        trait.code,
        {
          value: RAW[trait.code] * 1.05,
          units: trait.unit,
          progeny_sd: RAW[trait.code] / 7,
          usefulness: RAW[trait.code] * 1.2,
          usefulness_direction: 'maximize',
        },
      ]),
    ),
    is_historical_pair: false,
  };
}

let services: Services | undefined;
afterEach(async () => {
  localStorage.clear();
  await services?.engine.stop();
});

async function renderView(
  view: ReactElement,
  path: string,
  language: 'english' | 'indonesian',
  seed: (services: Services) => Promise<unknown> = async () => {},
) {
  localStorage.setItem('tandura-language', language);
  const host = fakeHost();
  withReferenceData(host, LINES);
  withWorkspaceDatabase(host);
  withFakeEngine(host, {
    metadata: () => engineMetadata(['GID_1', 'GID_2']),
    historical_pair: () => ({ is_historical_pair: false }),
    predict: (r) => prediction(String(r.parent_a), String(r.parent_b)),
    rank: (r) => ({
      bundle_version: 'final-v1',
      objectives: r.objectives,
      weights: r.weights,
      criterion: 'mean',
      selected_fraction: 0.1,
      max_uses_per_parent: null,
      eligible_candidate_count: 1,
      candidates: [
        {
          parent_ids: ['GID_1', 'GID_2'],
          predictions: prediction('GID_1', 'GID_2').predictions,
          application_prioritization_score: 0.123456789,
        },
      ],
    }),
  });
  services = servicesOver(host);
  await seed(services);
  render(
    withServices(
      services,
      <LanguageProvider>
        <MemoryRouter initialEntries={[path]}>{view}</MemoryRouter>
      </LanguageProvider>,
    ),
  );
}

/** Every run of digits after a decimal mark in a text. */
function decimalRuns(text: string, decimalMark: string): string[] {
  const escaped = decimalMark === '.' ? '\\.' : decimalMark;
  return [...text.matchAll(new RegExp(`\\d${escaped}(\\d+)`, 'g'))].map((match) => match[1]);
}

/** The runs in each text node the page holds (hidden tables included), read node by node so neighbouring
 * cells never run together. */
function pageDecimalRuns(decimalMark: string): { text: string; run: string }[] {
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  const found: { text: string; run: string }[] = [];
  for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
    const text = node.textContent ?? '';
    for (const run of decimalRuns(text, decimalMark)) found.push({ text, run });
  }
  return found;
}

const LANGUAGES = [
  ['english', '.'],
  ['indonesian', ','],
] as const;

describe.each(LANGUAGES)('in %s', (language, decimalMark) => {
  it('Line Explorer shows each trait with its decimals in the table and the profile', async () => {
    await renderView(<LineExplorerView />, '/lines?select=GID_1', language);
    await screen.findAllByText(/GID_2/);
    const cells = document.querySelectorAll<HTMLElement>('[data-trait]');
    expect(cells.length).toBeGreaterThanOrEqual(12);
    for (const cell of cells) {
      const code = cell.dataset.trait!;
      const decimals = SAMPLE_TRAITS.find((trait) => trait.code === code)!.decimals;
      const runs = decimalRuns(cell.textContent ?? '', decimalMark);
      expect(
        runs.map((run) => run.length),
        `${code}: ${cell.textContent}`,
      ).toEqual(decimals ? [decimals] : []);
    }
    for (const { text, run } of pageDecimalRuns(decimalMark)) expect(run.length, text).toBeLessThanOrEqual(1);
  });

  it('Cross Lab shows its estimates, spreads and plot with no more than each trait’s decimals', async () => {
    await renderView(<CrossLabView />, '/cross-lab?a=GID_1&b=GID_2', language);
    const user = userEvent.setup();
    const analyze = await screen.findByRole('button', {
      name: language === 'english' ? 'Analyze Cross' : /Analisis/,
    });
    await within(document.body).findByDisplayValue('GID_2');
    await user.click(analyze);
    await screen.findByRole('table', {
      name:
        language === 'english'
          ? 'Parents, cross mean and progeny spread'
          : 'Tetua, rata-rata silangan, dan sebaran keturunan',
    });
    const runs = pageDecimalRuns(decimalMark);
    expect(runs.length).toBeGreaterThan(0);
    // No score is shown here, so one place is the most any figure has.
    expect(runs.filter(({ run }) => run.length > 1).map(({ text }) => text)).toEqual([]);
  });

  it('Breed Designer shows its ranked row with four places for the score and each trait’s own for the rest', async () => {
    await renderView(<BreedDesignerView />, '/breed-designer', language);
    const user = userEvent.setup();
    const generate = await screen.findByRole('button', {
      name: language === 'english' ? 'Generate Candidate Pairs' : /Buat/,
    });
    await waitFor(() => expect(generate).toBeEnabled());
    await user.click(generate);
    await screen.findByText('C-001');
    const runs = pageDecimalRuns(decimalMark);
    // The score 0.123456789 once as 0.1235; the yield prediction whole; nothing else past one place.
    expect(runs.filter(({ run }) => run.length > 1).map(({ text, run }) => [text.trim(), run])).toEqual([
      [expect.stringMatching(/0[.,]1235$/), '1235'],
    ]);
  });

  it('Candidate Workspace shows saved estimates in its table, detail and comparison with no more than each trait’s decimals', async () => {
    const say = (text: string, values?: Record<string, string>) =>
      translate(catalogue, language, text, values);
    const saved = (name: string, scale: number) => ({
      name,
      parentA: 'GID_1',
      parentB: 'GID_2',
      source: 'breed-designer' as const,
      analysis: {
        bundleVersion: 'final-v1',
        predictions: Object.fromEntries(
          Object.entries(prediction('GID_1', 'GID_2').predictions).map(([code, entry]) => [
            code,
            { ...entry, value: entry.value * scale },
          ]),
        ),
        objectives: { GY: 'maximize' as const, DTF: 'minimize' as const },
        weights: { GY: 1, DTF: 1 / 3 },
        applicationScore: 0.123456789,
        isHistoricalPair: false,
      },
    });
    await renderView(<CandidateWorkspaceView />, '/candidates', language, async ({ candidates }) => {
      await candidates.create(saved('First', 1));
      await candidates.create(saved('Second', 1.01));
    });
    const user = userEvent.setup();
    for (const name of ['First', 'Second'])
      await user.click(await screen.findByRole('checkbox', { name: say('Compare {name}', { name }) }));
    await user.click(screen.getByRole('button', { name: new RegExp(`^${say('Compare candidates')}`) }));
    const dialog = await screen.findByRole('dialog', { name: say('Compare saved candidates') });
    expect(within(dialog).getByText(/^9[.,]670/)).toBeInTheDocument();

    // Past one place only the scores (four) and the typed DTF weight (three): the scores in both list rows,
    // and both in the selected candidate's detail and in both compared columns.
    const long = pageDecimalRuns(decimalMark).filter(({ run }) => run.length > 1);
    expect(long.map(({ run }) => run).sort()).toEqual([
      '1235',
      '1235',
      '1235',
      '1235',
      '1235',
      '333',
      '333',
      '333',
    ]);
  });
});
