// About: fixed content in both languages, with the simulated-data note only when the dataset summary can be read.
import { act, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { LanguageProvider } from '@/i18n/language';
import type { Services } from '@/services/services';
import { fakeHost, type FakeHost } from '@/test-support/fake-host';
import { servicesOver, withReferenceData, withServices } from '@/test-support/services';
import { ABOUT_LIMITATIONS, AboutView } from './AboutView';

const NOTICE = 'These data are simulated.';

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
afterEach(() => {
  localStorage.clear();
});

describe('AboutView', () => {
  it('states the product, the attribution, the eight limitations in order and the simulated-data note', async () => {
    renderAbout();
    expect(screen.getByRole('heading', { name: 'Tandura' })).toBeInTheDocument();
    // The version is the host's, the same one Settings shows.
    expect(await screen.findByText('Version 0.1.1')).toBeInTheDocument();
    expect(screen.getAllByRole('listitem').map((item) => item.textContent)).toEqual([...ABOUT_LIMITATIONS]);
    expect(await screen.findByText(NOTICE)).toBeInTheDocument();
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

  it('translates everything but the product name in Bahasa Indonesia', () => {
    localStorage.setItem('tandura-language', 'indonesian');
    renderAbout();
    expect(screen.getByRole('heading', { name: 'Tandura' })).toBeInTheDocument();
    expect(screen.getByText('Validasi historis lulus · Hanya pendukung keputusan')).toBeInTheDocument();
    for (const text of ['Dataset Attribution', ...ABOUT_LIMITATIONS, 'Third-party license notices']) {
      expect(screen.queryByText(text)).not.toBeInTheDocument();
    }
  });
});
