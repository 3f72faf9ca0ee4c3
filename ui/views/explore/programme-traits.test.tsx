// Line Explorer and Model Insights on a programme with traits of its own (PH in cm, a 1–9 CHALK rating, HR
// without a model), taken from its engine's table as the app mounts it: exactly those traits, shown as written.
import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { ReactNode } from 'react';
import { MemoryRouter } from 'react-router';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { EngineTraitEntry } from '@/engine/types';
import { LanguageProvider } from '@/i18n/language';
import type { Services } from '@/services/services';
import { ActiveTraitTable } from '@/shell/ActiveTraitTable';
import { engineMetadataWithTable, OTHER_TRAIT_TABLE, withFakeEngine } from '@/test-support/fake-engine';
import { fakeHost } from '@/test-support/fake-host';
import {
  importedProgramme,
  lineRecord,
  servicesOver,
  withActiveProgramme,
  withReferenceData,
  withServices,
} from '@/test-support/services';
import { bodyCells } from '@/test-support/table-cells';
import { LineExplorerView } from './lines/LineExplorerView';
import { ModelInsightsView } from './model-insights/ModelInsightsView';

vi.setConfig({ testTimeout: 40_000 });

// A trait of the programme's own that shares a name and a unit with catalogue entries: it must not be translated.
const YIELD_IN_TONNES: EngineTraitEntry = {
  code: 'GY',
  name: 'Grain Yield',
  unit: 'days',
  decimals: 2,
  directions: ['maximize'],
  kind: 'continuous',
  modelled: true,
};

const LINE = lineRecord('GID_7', {
  phenotypeObservations: 5,
  estimates: [
    { trait: 'PH', value: 104.46, unit: 'cm', observationCount: 3 },
    { trait: 'CHALK', value: 3.25, unit: '1-9 score', observationCount: 2 },
    { trait: 'GY', value: 6.4567, unit: 'days', observationCount: 2 },
  ],
});

let services: Services;

function setUp(table: EngineTraitEntry[]) {
  const host = fakeHost();
  withActiveProgramme(host, importedProgramme());
  withReferenceData(host, [LINE, lineRecord('GID_8')]);
  withFakeEngine(host, { metadata: () => engineMetadataWithTable(table, ['GID_7']) });
  services = servicesOver(host);
}

function renderInApp(view: ReactNode) {
  return render(
    withServices(
      services,
      <LanguageProvider>
        <MemoryRouter initialEntries={['/']}>
          <ActiveTraitTable>{view}</ActiveTraitTable>
        </MemoryRouter>
      </LanguageProvider>,
    ),
  );
}

/** The headings as read aloud: the short names drawn for narrow tables are hidden from it. */
const headings = (table: HTMLElement) =>
  within(table)
    .getAllByRole('columnheader')
    .map((cell) => {
      const read = cell.cloneNode(true) as HTMLElement;
      read.querySelectorAll('[aria-hidden]').forEach((hidden) => hidden.remove());
      return read.textContent;
    });

afterEach(async () => {
  localStorage.clear();
  await services.engine.stop();
});

describe('a programme of its own traits', () => {
  it.each([['english'], ['indonesian']])(
    'Line Explorer lays out exactly its traits, with their names, units and decimals as written (%s)',
    async (language) => {
      localStorage.setItem('tandura-language', language);
      setUp([...OTHER_TRAIT_TABLE, YIELD_IN_TONNES]);
      const user = userEvent.setup();
      renderInApp(<LineExplorerView />);
      await screen.findByText('GID_7');
      const region = screen.getByRole('region', { name: /Lines table|Tabel galur/ });
      const table = within(region).getByRole('table');
      expect(headings(table).slice(-5, -1)).toEqual([
        'Plant height(PH)',
        'Chalk score(CHALK)',
        'Head rice(HR)',
        'Grain Yield(GY)',
      ]);
      const row = within(table).getByText('GID_7').closest('tr')!;
      expect([...row.querySelectorAll('[data-trait]')].map((cell) => cell.textContent)).toEqual(
        language === 'english' ? ['104', '3.3', '—', '6.46'] : ['104', '3,3', '—', '6,46'],
      );

      await user.click(within(row).getByRole('button', { name: /Profile|Profil/ }));
      const detail = screen.getByRole('region', { name: /Line detail|Detail galur/ });
      expect(detail).toHaveTextContent('Plant height (cm)104');
      expect(detail).toHaveTextContent('Head rice (%)—');
      expect(detail).toHaveTextContent('Grain Yield (days)6');
      expect(detail).not.toHaveTextContent(/Hasil Gabah|hari|Days to Flowering|Leaf Blast/);

      await user.click(screen.getByRole('button', { name: /Trait ranges|Rentang sifat/ }));
      const ranges = screen.getAllByRole('textbox', { name: /Minimum|Minimal/ });
      expect(ranges.map((field) => field.getAttribute('aria-label')?.split(' (')[0])).toEqual([
        'Plant height',
        'Chalk score',
        'Head rice',
        'Grain Yield',
      ]);
    },
  );

  it('Line Explorer filters on a programme trait’s range', async () => {
    setUp(OTHER_TRAIT_TABLE);
    const user = userEvent.setup();
    renderInApp(<LineExplorerView />);
    await screen.findByText('GID_8');
    await user.click(screen.getByRole('button', { name: 'Trait ranges' }));
    await user.type(screen.getByRole('textbox', { name: 'Chalk score (CHALK) Minimum' }), '3');
    await vi.waitFor(() => expect(screen.queryByText('GID_8')).not.toBeInTheDocument());
    expect(screen.getByText('GID_7')).toBeInTheDocument();
  });

  it('Model Insights has a row and a plot for each trait, and says why HR has no model', async () => {
    setUp(OTHER_TRAIT_TABLE);
    renderInApp(<ModelInsightsView />);
    const [traitTable, ...others] = await screen.findAllByRole('table');
    const reason = 'Not modelled: only 3 lines with records; at least 8 are needed';
    expect(bodyCells(traitTable).map((cells) => cells[0])).toEqual(['PH', 'CHALK', 'HR']);
    expect(bodyCells(traitTable)[2]).toEqual(['HR', reason]);
    // No trait has cross-level figures: the reason stands in for a table of dashes.
    expect(others).toEqual([]);
    expect(screen.getByText(/^No cross-level figures: the pedigree records no crosses/)).toBeInTheDocument();
    const plots = await vi.waitFor(() => {
      const found = [...document.querySelectorAll<HTMLElement>('[data-validation-trait]')];
      expect(found).toHaveLength(3);
      return found;
    });
    expect(plots.map((plot) => plot.querySelector('p')?.textContent?.split(' ·')[0])).toEqual([
      'Plant height (PH)',
      'Chalk score (CHALK)',
      'Head rice (HR)',
    ]);
    expect(plots[2]).toHaveTextContent(reason);
    expect(document.body.textContent).not.toMatch(/\b(GY|DTF|NO|LB)\b|Grain Yield|Leaf Blast/);
  });
});
