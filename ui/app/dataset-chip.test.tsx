// The header's dataset chip: it names no programme until the host has said which is in use, then that programme's
// own name, marked simulated where it is; a plain browser preview shows the sample's at once. No institute is named.
import { act, render, screen, within } from '@testing-library/react';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { describe, expect, it } from 'vitest';
import { LanguageProvider } from '@/i18n/language';
import type { Programme } from '@/services/programme-service';
import { InterfaceDensityProvider } from '@/preferences/density';
import { fakeHost } from '@/test-support/fake-host';
import { previewServices, servicesOver, withServices } from '@/test-support/services';
import type { Services } from '@/services/services';
import { createAppRoutes, type RouteViews } from './routes';

const view = () => null;
const views: RouteViews = {
  overview: view,
  lines: view,
  pedigree: view,
  crossLab: view,
  breedDesigner: view,
  candidates: view,
  modelInsights: view,
  settings: view,
  about: view,
};

function programme(id: string, name: string, active: boolean): Programme {
  return {
    id,
    name,
    active,
    builtin: id === 'sample',
    simulated: id === 'sample',
    created: null,
    counts: null,
    validation: null,
    sources: [],
    bundle: null,
  };
}

function renderHeader(services: Services) {
  const router = createMemoryRouter(createAppRoutes(views), { initialEntries: ['/'] });
  render(
    withServices(
      services,
      <InterfaceDensityProvider>
        <LanguageProvider>
          <RouterProvider router={router} />
        </LanguageProvider>
      </InterfaceDensityProvider>,
    ),
  );
  return within(screen.getByRole('banner'));
}

/** A host whose `programme_list` answers only when the test settles it. */
function hostWithPendingList() {
  let settle!: { answer: (list: Programme[]) => void; fail: (error: unknown) => void };
  const list = new Promise<Programme[]>((answer, fail) => {
    settle = { answer, fail };
  });
  const host = fakeHost({ programme_list: () => list });
  return { services: servicesOver(host), settle };
}

describe('the dataset chip', () => {
  it.each([
    ['an imported programme', 'Trial 2026', false],
    ['the sample', 'Sample programme (simulated)', true],
  ])('names nothing until the host answers, then %s', async (_, shown, simulated) => {
    const { services, settle } = hostWithPendingList();
    const header = renderHeader(services);
    expect(header.getByTestId('dataset-pending')).toBeInTheDocument();
    expect(header.queryByTestId('simulated-chip')).toBeNull();

    await act(async () =>
      settle.answer([
        programme('sample', 'Sample programme (simulated)', simulated),
        programme('trial-2026-a1b2c3', 'Trial 2026', !simulated),
      ]),
    );
    expect(header.getByText(shown)).toBeInTheDocument();
    expect(header.queryByTestId('dataset-pending')).toBeNull();
    expect(header.queryByTestId('simulated-chip') !== null).toBe(simulated);
    expect(screen.getByRole('banner').textContent).not.toMatch(/INIA|final-v1/);
  });

  it('keeps naming nothing when the host cannot list the programmes', async () => {
    const { services, settle } = hostWithPendingList();
    const header = renderHeader(services);
    await act(async () => settle.fail({ code: 'io', message: 'unreadable' }));
    expect(header.getByTestId('dataset-pending')).toBeInTheDocument();
    expect(header.queryByText('Sample programme (simulated)')).toBeNull();
  });

  it('shows the sample’s text at once in a browser preview, which has no host', () => {
    const header = renderHeader(previewServices());
    expect(header.getByText('Sample programme (simulated)')).toBeInTheDocument();
    expect(header.getByTestId('simulated-chip')).toHaveTextContent('Simulated');
  });
});
