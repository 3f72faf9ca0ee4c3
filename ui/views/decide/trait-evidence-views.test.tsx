// Where a trait is used, weak evidence shows: under a programme whose PH fails the criterion on its line-level
// figures and CHALK meets it, Cross Lab and Breed Designer's weights mark PH, and ranking on PH asks first.
import { cleanup, configure, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { ReactNode } from 'react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { EngineMetadata } from '@/engine/types';
import { LanguageProvider } from '@/i18n/language';
import { TraitTableProvider } from '@/programme/trait-table-context';
import { traitsFromTable } from '@/programme/traits';
import type { Services } from '@/services/services';
import {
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
  servicesOver,
  withActiveProgramme,
  withReferenceData,
  withServices,
} from '@/test-support/services';
import { BreedDesignerView } from './breed-designer/BreedDesignerView';
import { CrossLabView } from './cross-lab/CrossLabView';

configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 30000 });

function metadata(): EngineMetadata {
  const made = engineMetadataWithTable(OTHER_TRAIT_TABLE, ['L1', 'L2', 'L3']);
  // No crosses recorded: only line-level figures. PH's interval reaches below 0.
  made.traits.PH.validation = {
    line_r: 0.12,
    line_r_low: -0.05,
    line_r_high: 0.28,
    line_mae: 6,
    line_baseline_mae: 5.8,
  };
  made.traits.CHALK.validation = {
    line_r: 0.6,
    line_r_low: 0.5,
    line_r_high: 0.7,
    line_mae: 0.8,
    line_baseline_mae: 1.1,
  };
  return made;
}

function ranked(request: EngineRequestLine) {
  return {
    bundle_version: 'final-v1',
    objectives: request.objectives,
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

beforeEach(() => {
  localStorage.clear();
  const host = fakeHost();
  withReferenceData(host, [lineRecord('L1'), lineRecord('L2'), lineRecord('L3')]);
  withWorkspaceDatabase(host);
  withActiveProgramme(host, importedProgramme());
  engine = withFakeEngine(host, {
    metadata,
    historical_pair: () => ({ is_historical_pair: false }),
    predict: (request) => ({
      bundle_version: 'final-v1',
      parent_ids: [request.parent_a, request.parent_b],
      predictions: { PH: { value: 104.6, units: 'cm' }, CHALK: { value: 3.26, units: '1-9 score' } },
      is_historical_pair: false,
    }),
    rank: ranked,
  });
  services = servicesOver(host);
});
afterEach(async () => {
  cleanup();
  await services.engine.stop();
});

function renderUnder(view: ReactNode) {
  const user = userEvent.setup();
  render(
    withServices(
      services,
      <LanguageProvider>
        <TraitTableProvider traits={traitsFromTable(OTHER_TRAIT_TABLE)}>
          <MemoryRouter>{view}</MemoryRouter>
        </TraitTableProvider>
      </LanguageProvider>,
    ),
  );
  return user;
}

describe('weak evidence where a trait is used', () => {
  it('marks PH in Cross Lab’s estimates', async () => {
    const user = renderUnder(<CrossLabView />);
    await user.type(await screen.findByRole('textbox', { name: 'Parent A' }), 'L1');
    await user.type(screen.getByRole('textbox', { name: 'Parent B' }), 'L2');
    await user.keyboard('{Escape}');
    await user.click(screen.getByRole('button', { name: 'Analyze Cross' }));
    await screen.findByText('Analysis complete');
    const estimates = screen.getByRole('table', { name: 'Modeled Cross-level Estimates' });
    const ph = within(estimates).getByRole('row', { name: /\(PH\)/ });
    expect(within(ph).getByTestId('evidence-mark')).toHaveTextContent('Weak evidence');
    expect(
      within(within(estimates).getByRole('row', { name: /\(CHALK\)/ })).queryByTestId('evidence-mark'),
    ).toBeNull();
  });

  it('marks PH’s weight and asks before ranking on it', async () => {
    const user = renderUnder(<BreedDesignerView />);
    await waitFor(() =>
      expect(screen.getByRole('button', { name: 'Generate Candidate Pairs' })).toBeEnabled(),
    );
    const weight = screen.getByRole('spinbutton', { name: 'PH weight' });
    expect(within(weight.closest('div')!).getByTestId('evidence-mark')).toBeInTheDocument();
    expect(
      within(screen.getByRole('spinbutton', { name: 'CHALK weight' }).closest('div')!).queryByTestId(
        'evidence-mark',
      ),
    ).toBeNull();
    await user.click(screen.getByRole('combobox', { name: 'PH priority' }));
    await user.click(await screen.findByRole('option', { name: 'Higher is better' }));

    await user.click(screen.getByRole('button', { name: 'Generate Candidate Pairs' }));
    expect(await screen.findByRole('dialog')).toHaveTextContent(
      'PH: the validation figures do not meet the criterion',
    );
    await user.click(screen.getByRole('button', { name: 'Cancel' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(engine.requests.some((line) => line.operation === 'rank')).toBe(false);

    await user.click(screen.getByRole('button', { name: 'Generate Candidate Pairs' }));
    await user.click(await screen.findByRole('button', { name: 'Rank anyway' }));
    await screen.findByText('L1 × L2', { exact: false });
    expect(engine.requests.filter((line) => line.operation === 'rank')).toHaveLength(1);
  });

  // PH is weighted with no direction chosen: the refusal comes first, and nothing asks about its evidence.
  it.each([
    { mode: 'ranked pairs', button: 'Generate Candidate Pairs' },
    { mode: 'crossing plan', button: 'Make crossing plan' },
  ])('checks the inputs before asking, in $mode', async ({ mode, button }) => {
    const user = renderUnder(<BreedDesignerView />);
    if (mode === 'crossing plan')
      await user.click(await screen.findByRole('button', { name: 'Crossing plan' }));
    await waitFor(() => expect(screen.getByRole('button', { name: button })).toBeEnabled());
    await user.click(screen.getByRole('button', { name: button }));
    await screen.findByText('Select a ranking direction for PH: lower or higher is better.');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(engine.requests.some((line) => ['rank', 'plan'].includes(line.operation))).toBe(false);
  });

  it('ranks on supported traits without asking', async () => {
    const user = renderUnder(<BreedDesignerView />);
    await waitFor(() =>
      expect(screen.getByRole('button', { name: 'Generate Candidate Pairs' })).toBeEnabled(),
    );
    await user.clear(screen.getByRole('spinbutton', { name: 'PH weight' }));
    await user.type(screen.getByRole('spinbutton', { name: 'PH weight' }), '0');
    await user.clear(screen.getByRole('spinbutton', { name: 'CHALK weight' }));
    await user.type(screen.getByRole('spinbutton', { name: 'CHALK weight' }), '1');
    await user.click(screen.getByRole('button', { name: 'Generate Candidate Pairs' }));
    await screen.findByText('L1 × L2', { exact: false });
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
