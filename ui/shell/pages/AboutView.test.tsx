// About: fixed content in both languages, the programme's own identity, and the simulated-data note only when the
// dataset summary can be read.
import { act, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { LanguageProvider } from '@/i18n/language';
import type { Services } from '@/services/services';
import { engineMetadata, withFakeEngine } from '@/test-support/fake-engine';
import { fakeHost, type FakeHost } from '@/test-support/fake-host';
import {
  importedProgramme,
  servicesOver,
  withActiveProgramme,
  withReferenceData,
  withServices,
} from '@/test-support/services';
import { ABOUT_LIMITATIONS, AboutView } from './AboutView';

const NOTICE = 'These data are simulated.';
const MEETS_CRITERION = { cross_validated_mae: 1, baseline_mae: 2, forward_r: 0.6 };

/** An engine whose bundle carries these validation figures for every trait. */
function withValidation(validation: unknown) {
  const metadata = engineMetadata();
  for (const entry of Object.values(metadata.traits)) entry.validation = validation;
  withFakeEngine(host, { metadata: () => metadata });
}

let host: FakeHost;
let services: Services;

function renderAbout() {
  return render(
    withServices(
      services,
      <LanguageProvider>
        <AboutView />
      </LanguageProvider>,
    ),
  );
}

beforeEach(() => {
  host = fakeHost();
  withReferenceData(host, [], { data_notice: NOTICE });
  host.handle('plugin:app|version', () => '0.1.1');
  services = servicesOver(host);
});
afterEach(async () => {
  localStorage.clear();
  await services.engine.stop();
});

describe('AboutView', () => {
  it('states the product, the limitations in order and the simulated-data note', async () => {
    withValidation(MEETS_CRITERION);
    renderAbout();
    expect(screen.getByRole('heading', { name: 'Tandura' })).toBeInTheDocument();
    // The version is the host's, the same one Settings shows.
    expect(await screen.findByText('Version 0.1.1')).toBeInTheDocument();
    await act(async () => {
      await services.engine.start();
    });
    expect(screen.getAllByRole('listitem').map((item) => item.textContent)).toEqual([
      'Historical validation passed · Decision-support only',
      ...ABOUT_LIMITATIONS,
    ]);
    expect(await screen.findByText(NOTICE)).toBeInTheDocument();
  });

  it.each([
    ['the bundle carries no validation figures', () => withValidation(undefined)],
    ['a trait falls short of the criterion', () => withValidation({ ...MEETS_CRITERION, forward_r: 0.4 })],
    ['no engine runs', () => {}],
  ])('claims no validation when %s', async (_, setUp) => {
    setUp();
    renderAbout();
    await act(async () => {
      await services.engine.start().catch(() => undefined);
    });
    expect(screen.getAllByRole('listitem')[0]).toHaveTextContent(/^Decision-support only$/);
  });

  it.each([
    [
      'the sample, as a simulation credited to no institute',
      () => withActiveProgramme(host),
      [
        'Sample programme (simulated)',
        'Seeded simulation of a rice breeding programme',
        'modelled on the scale of a real one',
        'seed 42',
      ],
    ],
    [
      'an imported programme, by its own name and files',
      () => withActiveProgramme(host, importedProgramme()),
      ['Delta diversity panel', 'Imported from delta-panel.vcf.gz', '413 lines'],
    ],
  ])('attributes the data of %s', async (_, setUp, texts) => {
    withReferenceData(host, [], { data_notice: NOTICE, simulation_seed: 42, line_count: undefined });
    setUp();
    renderAbout();
    const attribution = await screen.findByTestId('dataset-attribution');
    // The figures come with the dataset summary, which may answer after the programme list.
    await waitFor(() => {
      for (const text of texts) expect(attribution).toHaveTextContent(text);
    });
    expect(document.body.textContent).not.toMatch(/INIA|Uruguay|Dryad|Pending/);
  });

  it('shows the same content when the dataset cannot be read', async () => {
    host.handle('reference_snapshot', () => {
      throw 'no database';
    });
    renderAbout();
    expect(screen.getByText('Dataset Attribution')).toBeInTheDocument();
    // The view asked for the summary on mount; once that answer is in, it has nothing more to show.
    await act(() => services.reference.getDatasetSummary().catch(() => undefined));
    expect(screen.queryByText(NOTICE)).not.toBeInTheDocument();
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
  });

  it('translates everything but the product name in Bahasa Indonesia', async () => {
    withValidation(MEETS_CRITERION);
    localStorage.setItem('tandura-language', 'indonesian');
    renderAbout();
    expect(screen.getByRole('heading', { name: 'Tandura' })).toBeInTheDocument();
    expect(
      await screen.findByText('Validasi historis lulus · Hanya pendukung keputusan'),
    ).toBeInTheDocument();
    for (const text of ['Dataset Attribution', ...ABOUT_LIMITATIONS, 'Third-party license notices']) {
      expect(screen.queryByText(text)).not.toBeInTheDocument();
    }
  });
});
