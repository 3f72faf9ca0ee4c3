// About: fixed content in both languages, with the simulated-data note only when the dataset summary can be read.
import { act, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LanguageProvider } from '@/i18n/language';
import { ABOUT_LIMITATIONS, AboutView } from './AboutView';

const reference = vi.hoisted(() => ({ getDatasetSummary: vi.fn() }));
vi.mock('@/services/reference-service', () => ({ referenceService: reference }));

const NOTICE = 'These data are simulated.';

function renderAbout() {
  return render(
    <LanguageProvider>
      <AboutView />
    </LanguageProvider>,
  );
}

beforeEach(() => {
  reference.getDatasetSummary.mockReset().mockResolvedValue({ data_notice: NOTICE });
});
afterEach(() => {
  localStorage.clear();
});

describe('AboutView', () => {
  it('states the product, the attribution, the eight limitations in order and the simulated-data note', async () => {
    renderAbout();
    expect(screen.getByRole('heading', { name: 'Tandura' })).toBeInTheDocument();
    expect(screen.getByText('Version 0.1.0')).toBeInTheDocument();
    expect(screen.getAllByRole('listitem').map((item) => item.textContent)).toEqual([...ABOUT_LIMITATIONS]);
    expect(await screen.findByText(NOTICE)).toBeInTheDocument();
  });

  it('shows the same content when the dataset cannot be read', async () => {
    reference.getDatasetSummary.mockImplementation(() => Promise.reject(new Error('no database')));
    renderAbout();
    expect(screen.getByText('Dataset Attribution')).toBeInTheDocument();
    await act(async () => {});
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
