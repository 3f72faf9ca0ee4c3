// Breed Designer's crossing plan over real services and a fake engine: the request it sends, the frontier and
// the plan it shows, saving the whole plan in one action, and a plan the constraints rule out.
import { configure, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Services } from '@/services/services';
import {
  EngineRefusal,
  engineMetadata,
  withFakeEngine,
  type EngineRequestLine,
  type FakeEngine,
} from '@/test-support/fake-engine';
import { fakeHost, type FakeHost } from '@/test-support/fake-host';
import { withWorkspaceDatabase } from '@/test-support/fake-workspace-database';
import {
  importedProgramme,
  lineRecord,
  servicesOver,
  withActiveProgramme,
  withReferenceData,
  withServices,
} from '@/test-support/services';
import { BreedDesignerView } from '../BreedDesignerView';

// The machine running these may be busy: allow slow renders without asserting anything about speed.
configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 30000 });

const LINES = ['F1', 'F2', 'F3', 'M1', 'M2'].map((id) => lineRecord(id));

function cross(a: string, b: string, score: number, kinship: number) {
  return {
    parent_a: a,
    parent_b: b,
    score,
    predictions: { GY: { value: 5000 + score * 100, units: 'kg/ha' } },
    pair_kinship: kinship,
    included: false,
  };
}

/** A plan of the first females with the first male, and a frontier of two plans around it. */
function planned(request: EngineRequestLine) {
  const females = request.female_pool as string[];
  const males = request.male_pool as string[];
  const chosen = [cross(females[0], males[0], 0.9, 0.05), cross(females[1], males[0], 0.8, 0.1)];
  const spread = [cross(females[0], males[0], 0.9, 0.05), cross(females[1], males[1], 0.6, 0.02)];
  return {
    plan: {
      crosses: chosen,
      gain: 0.85,
      coancestry: 0.2,
      distinct_parents: 3,
      uses: [],
      bound: 0.86,
      gap: 0.0116,
      method: 'integer program',
      exact: false,
    },
    frontier: [
      { gain: 0.9, coancestry: 0.3, distinct_parents: 2, coancestry_weight: 0, crosses: chosen },
      { gain: 0.75, coancestry: 0.1, distinct_parents: 4, coancestry_weight: 5, crosses: spread },
    ],
    eligible_candidate_count: females.length * males.length,
  };
}

let host: FakeHost;
let engine: FakeEngine;
let services: Services;

beforeEach(() => {
  host = fakeHost();
  withReferenceData(host, LINES);
  withWorkspaceDatabase(host);
  withActiveProgramme(host, importedProgramme());
  engine = withFakeEngine(host, {
    metadata: () => engineMetadata(LINES.map((line) => line.id)),
    plan: planned,
    predict: (request) => ({
      bundle_version: 'final-v1',
      parent_ids: [request.parent_a, request.parent_b],
      predictions: Object.fromEntries(
        (request.traits as string[]).map((code) => [code, { value: 1, units: 'u' }]),
      ),
      is_historical_pair: false,
    }),
  });
  services = servicesOver(host);
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(async () => {
  vi.restoreAllMocks();
  await services.engine.stop();
});

async function openPlanMode() {
  const user = userEvent.setup();
  render(
    withServices(
      services,
      <MemoryRouter>
        <BreedDesignerView />
      </MemoryRouter>,
    ),
  );
  await user.click(await screen.findByRole('button', { name: 'Crossing plan' }));
  await waitFor(() => expect(screen.getByRole('button', { name: 'Make crossing plan' })).toBeEnabled());
  // The kept settings are read once the programme is known; change nothing before that.
  await screen.findByText(/^Ranking covers the genotyped lines of /);
  return user;
}

/** Two pools: the females by a search, the males pasted; five crosses, a kinship cap and a coancestry target. */
async function setUpTwoPools(user: ReturnType<typeof userEvent.setup>) {
  await user.type(screen.getByRole('textbox', { name: 'Search parent lines' }), 'F');
  await user.click(screen.getByRole('checkbox', { name: 'Cross a female pool with a male pool' }));
  await user.type(screen.getByRole('textbox', { name: 'Male line ids (optional)' }), 'M1, M2\nX9');
  await user.type(screen.getByRole('textbox', { name: 'Plan name' }), 'Block A');
  const crosses = screen.getByRole('spinbutton', { name: 'Number of crosses' });
  await user.clear(crosses);
  await user.type(crosses, '5');
  await user.type(screen.getByRole('spinbutton', { name: 'Kinship of two parents, at most' }), '0.25');
  await user.click(screen.getByRole('combobox', { name: 'Diversity target' }));
  await user.click(await screen.findByRole('option', { name: 'Group coancestry at most' }));
}

describe('Breed Designer crossing plan', () => {
  it('asks for the plan of two pools under its constraints, and shows the plan, its parents and its frontier', async () => {
    const user = await openPlanMode();
    await setUpTwoPools(user);
    expect(
      screen.getByText(
        (_, element) => element?.tagName === 'P' && element.textContent!.startsWith('Male pool:'),
      ),
    ).toHaveTextContent('Male pool: 2 lines');
    await user.click(screen.getByRole('button', { name: 'Make crossing plan' }));
    const heading = await screen.findByRole('heading', { name: /Crossing plan results/ });
    await waitFor(() => expect(heading).toHaveFocus());

    const [request] = engine.requests.filter((line) => line.operation === 'plan');
    expect(request).toMatchObject({
      female_pool: ['F1', 'F2', 'F3'],
      male_pool: ['M1', 'M2'],
      crosses: 5,
      objectives: { GY: 'maximize' },
      criterion: 'mean',
      min_uses_per_parent: 0,
      max_uses_per_parent: 2,
      max_pair_kinship: 0.25,
      coancestry_max: 0.1,
      exclude_historical: true,
      frontier_points: 10,
    });
    expect(request).not.toHaveProperty('pool');
    expect(request).not.toHaveProperty('coancestry_weight');

    const totals = screen.getByLabelText('Plan totals');
    expect(totals).toHaveTextContent('Crosses2');
    expect(totals).toHaveTextContent('Group coancestry0.2000');
    expect(totals).toHaveTextContent('Gap to the bound1.2%');
    // What the search proved is said in words; the engine's own account of its method waits behind Details.
    expect(
      screen.getByText(
        'The best plan the search found; no plan under these settings gains more than the bound.',
      ),
    ).toBeVisible();
    expect(screen.getByText('Solved by: integer program')).not.toBeVisible();
    const parents = screen.getByRole('table', { name: 'Parents of the plan and their uses' });
    const uses = within(parents)
      .getAllByRole('row')
      .slice(1)
      .map((row) =>
        within(row)
          .getAllByRole('cell')
          .map((cell) => cell.textContent),
      );
    expect(uses).toEqual([
      ['M1', '0', '2', '2'],
      ['F1', '1', '0', '1'],
      ['F2', '1', '0', '1'],
    ]);

    // A point of the frontier shows its plan; the plan asked for is the last point.
    const frontier = await screen.findByRole('region', { name: 'Frontier of crossing plans' });
    // The frontier's two plans as points, the plan asked for marked among them.
    expect(within(frontier).getAllByTestId('scatter-point')).toHaveLength(2);
    expect(within(frontier).getAllByTestId('scatter-highlighted')).toHaveLength(1);
    // Its ticks are round steps, without the four decimals of a gain or a coancestry itself.
    const ticks = [...frontier.querySelectorAll('.chart-tick-x, .chart-tick-y')].map(
      (tick) => tick.textContent,
    );
    expect(ticks.length).toBeGreaterThan(2);
    for (const tick of ticks) expect(tick).not.toMatch(/[.,]\d*0$/);
    await user.click(within(frontier).getAllByTestId('scatter-point')[1]);
    expect(screen.getByText(/Showing frontier plan 2\./)).toBeInTheDocument();
    const crosses = screen.getByRole('table', { name: 'Crosses of the plan' });
    expect(within(crosses).getByText('M2')).toBeInTheDocument();
    // A frontier plan the engine gives no bound for shows none.
    expect(screen.getByLabelText('Plan totals')).not.toHaveTextContent('Gap to the bound');
    // The mark moved; the plan asked for is a point again, the last one, and shows it back.
    const points = within(frontier).getAllByTestId('scatter-point');
    await user.click(points[points.length - 1]);
    expect(screen.getByText(/Showing the plan asked for\./)).toBeInTheDocument();
  });

  it('saves every cross of the plan in one action, tagged with its name, tagging a pair saved before', async () => {
    const before = await services.candidates.create({
      name: 'kept',
      parentA: 'M1',
      parentB: 'F1',
      tags: ['old'],
    });
    const user = await openPlanMode();
    await setUpTwoPools(user);
    await user.click(screen.getByRole('button', { name: 'Make crossing plan' }));
    await user.click(await screen.findByRole('button', { name: 'Save plan' }));
    expect(
      await screen.findByText(/1 crosses saved and 1 saved before tagged "Block A"\./),
    ).toBeInTheDocument();
    const saved = await services.candidates.list();
    expect(saved.map(({ name, tags }) => [name, tags]).sort()).toEqual([
      ['F2 × M1', ['Block A']],
      ['kept', ['old', 'Block A']],
    ]);
    expect(saved.find((one) => one.id !== before.id)?.analysis).toMatchObject({
      applicationScore: 0.8,
      bundleVersion: 'final-v1',
    });
    // Saving again tags nothing twice and saves nothing twice.
    await user.click(screen.getByRole('button', { name: 'Save plan' }));
    expect(
      await screen.findByText(/0 crosses saved and 0 saved before tagged "Block A"\./),
    ).toBeInTheDocument();
    expect(await services.candidates.count()).toBe(2);
  });

  it('says what rules a plan out, from the checks before asking and from the engine', async () => {
    const user = await openPlanMode();
    await user.click(screen.getByRole('checkbox', { name: 'Cross a female pool with a male pool' }));
    const maleSearch = screen.getByRole('textbox', { name: 'Search male lines' });
    await user.type(maleSearch, 'none such');
    await user.click(screen.getByRole('button', { name: 'Make crossing plan' }));
    expect(await screen.findByText('Select at least one male parent.')).toBeInTheDocument();
    expect(engine.requests.filter((line) => line.operation === 'plan')).toEqual([]);

    await user.clear(maleSearch);
    engine.answer('plan', () => {
      throw new EngineRefusal('PLAN_INFEASIBLE', 'Only 3 crosses fit under a kinship cap of 0.1.');
    });
    await user.click(screen.getByRole('button', { name: 'Make crossing plan' }));
    expect(
      await screen.findByText(
        'No plan meets these constraints. Only 3 crosses fit under a kinship cap of 0.1.',
      ),
    ).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Save plan' })).toBeNull();
  });
});
