// Routing and navigation: which item is active where, and unknown paths showing the Overview unchanged.
import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { afterEach, describe, expect, it } from 'vitest';
import { InterfaceDensityProvider } from '@/preferences/density';
import { LanguageProvider, useLanguage } from '@/i18n/language';
import { previewServices, withServices } from '@/test-support/services';
import { createAppRoutes, type RouteViews } from './routes';

const named = (name: string) =>
  function View() {
    return <p data-testid="view">{name}</p>;
  };

const views: RouteViews = {
  overview: named('overview'),
  lines: named('lines'),
  pedigree: named('pedigree'),
  crossLab: named('cross-lab'),
  breedDesigner: named('breed-designer'),
  candidates: named('candidates'),
  modelInsights: named('model-insights'),
  settings: named('settings'),
  about: named('about'),
};

function LanguageSwitch() {
  const { setLanguage } = useLanguage();
  return <button onClick={() => setLanguage('indonesian')}>switch</button>;
}

function renderAt(path: string) {
  const router = createMemoryRouter(createAppRoutes(views), { initialEntries: [path] });
  // A browser preview: no host, so the start-up gate is open from the start.
  render(
    withServices(
      previewServices(),
      <InterfaceDensityProvider>
        <LanguageProvider>
          <LanguageSwitch />
          <RouterProvider router={router} />
        </LanguageProvider>
      </InterfaceDensityProvider>,
    ),
  );
  return router;
}

afterEach(() => localStorage.clear());

function activeItems(): string[] {
  return screen
    .getAllByRole('link')
    .filter((link) => link.getAttribute('aria-current') === 'page')
    .map((link) => link.textContent ?? '');
}

describe('navigation', () => {
  it.each([
    ['/', ['Overview'], 'overview', 'Overview'],
    ['/lines', ['Line Explorer'], 'lines', 'Line Explorer'],
    ['/lines?select=L-001', ['Line Explorer'], 'lines', 'Line Explorer'],
    ['/cross-lab', ['Cross Lab'], 'cross-lab', 'Cross Lab'],
    ['/settings', ['Settings'], 'settings', 'Settings'],
    ['/about', ['About Tandura'], 'about', 'About Tandura'],
    ['/nowhere', [], 'overview', 'Overview'],
    ['/candidates/extra', ['Candidate Workspace'], 'overview', 'Overview'],
  ])('at %s the active items are %j and the view and title follow', (path, active, view, title) => {
    const router = renderAt(path);
    expect(activeItems()).toEqual(active);
    expect(screen.getByTestId('view')).toHaveTextContent(view);
    expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent(title);
    expect(router.state.location.pathname).toBe(path.split('?')[0]);
  });

  it('shows the Overview subtitle for an unknown path and keeps the address', () => {
    const router = renderAt('/nowhere');
    expect(
      screen.getByText('Explore rice breeding data and manage your research workspace.'),
    ).toBeInTheDocument();
    expect(router.state.location.pathname).toBe('/nowhere');
  });

  it('lists the primary and secondary items in order and follows a click', async () => {
    const router = renderAt('/');
    const primary = within(screen.getByRole('navigation', { name: 'Primary' })).getAllByRole('link');
    expect(primary.map((link) => link.getAttribute('href'))).toEqual([
      '/',
      '/lines',
      '/pedigree',
      '/cross-lab',
      '/breed-designer',
      '/candidates',
      '/model-insights',
    ]);
    const secondary = within(screen.getByRole('navigation', { name: 'Secondary' })).getAllByRole('link');
    expect(secondary.map((link) => link.textContent)).toEqual(['Settings', 'About Tandura']);

    await userEvent.click(screen.getByRole('link', { name: 'Pedigree Explorer' }));
    expect(router.state.location.pathname).toBe('/pedigree');
    expect(activeItems()).toEqual(['Pedigree Explorer']);
  });

  it('translates labels, titles, chip captions and the sample’s name, and names no institute', async () => {
    renderAt('/cross-lab');
    await userEvent.click(screen.getByRole('button', { name: 'switch' }));
    expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent('Lab Persilangan');
    expect(screen.getByRole('navigation', { name: 'Utama' })).toBeInTheDocument();
    const header = within(screen.getByRole('banner'));
    expect(header.getByText('Program contoh (simulasi)')).toBeInTheDocument();
    expect(header.getByTestId('simulated-chip')).toHaveTextContent('Simulasi');
    expect(screen.getByRole('banner').textContent).not.toMatch(/INIA|final-v1/);
    expect(screen.getByText('Tandura')).toBeInTheDocument();
  });
});
