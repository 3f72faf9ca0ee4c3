// Breed Designer's note beside "Rank by" over a programme whose recorded families are scripted: asked of the
// engine only once usefulness is chosen, shown only where usefulness ordered the families no better.
import { cleanup, configure, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { MemoryRouter } from 'react-router';
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  EngineRefusal,
  engineMetadata,
  withFakeEngine,
  type EngineRequestLine,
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
import { BreedDesignerView } from './BreedDesignerView';

configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 30000 });

const FAMILIES = 10;
const PARENTS = Array.from({ length: FAMILIES + 1 }, (_, i) => `P${i}`);
// Family i is P{i} × P{i+1}, five descendants whose GY is i: its observed best is i.
const LINES = [
  ...PARENTS.map((id) => lineRecord(id)),
  ...Array.from({ length: FAMILIES }, (_, i) =>
    Array.from({ length: 5 }, (_, k) =>
      lineRecord(`F${i}-${k}`, {
        knownParents: [`P${i}`, `P${i + 1}`],
        estimates: [{ trait: 'GY', value: i, unit: 'kg/ha', observationCount: 2 }],
      }),
    ),
  ).flat(),
];
// Two neighbours swapped at each end: an order that is nearly, not quite, the families' own.
const SCRAMBLED = [1, 0, 2, 3, 4, 5, 6, 7, 9, 8];

function setUp(meanOf: (family: number) => number, usefulnessOf: (family: number) => number) {
  const host = fakeHost();
  withReferenceData(host, LINES);
  withWorkspaceDatabase(host);
  withActiveProgramme(host, importedProgramme());
  const engine = withFakeEngine(host, {
    metadata: () => engineMetadata({ GY: PARENTS }),
    // Answers best first, not in the order asked.
    rank: (request: EngineRequestLine) => {
      const pairs = (request.candidates as [string, string][]).toReversed();
      const candidates = pairs.map((pair) => {
        const family = Number(pair[0].slice(1));
        const usefulness = usefulnessOf(family);
        if (Number.isNaN(usefulness)) throw new EngineRefusal('PARENT_INELIGIBLE');
        return {
          parent_ids: pair,
          predictions: {
            GY: {
              value: meanOf(family),
              units: 'kg/ha',
              progeny_sd: 1,
              usefulness,
              usefulness_direction: 'maximize',
            },
          },
          application_prioritization_score: 0,
        };
      });
      return {
        bundle_version: 'final-v1',
        objectives: request.objectives,
        weights: request.weights,
        criterion: request.criterion,
        selected_fraction: 0.1,
        max_uses_per_parent: null,
        eligible_candidate_count: candidates.length,
        candidates,
      };
    },
  });
  return { services: servicesOver(host), engine };
}

afterEach(cleanup);

describe('the usefulness check beside Rank by', () => {
  const own = (family: number) => family;
  const scrambled = (family: number) => SCRAMBLED[family];
  it.each<[string, (family: number) => number, (family: number) => number, string | null]>([
    [
      'says so where usefulness orders the best progeny worse than the mean',
      own,
      scrambled,
      'In this programme’s recorded families, usefulness ordered the best progeny no better than the mean for GY (r 0.98 against 1.00, 10 families).',
    ],
    ['says nothing where usefulness orders them better', scrambled, own, null],
    [
      'says the check could not be made when the engine refuses',
      own,
      (family) => (family === 3 ? Number.NaN : family),
      'The check of usefulness against the recorded families could not be made: Parent is not eligible for analysis of the selected traits.',
    ],
  ])('%s', async (_, meanOf, usefulnessOf, sentence) => {
    const { services, engine } = setUp(meanOf, usefulnessOf);
    const user = userEvent.setup();
    render(
      withServices(
        services,
        <MemoryRouter>
          <BreedDesignerView />
        </MemoryRouter>,
      ),
    );
    await waitFor(() =>
      expect(screen.getByRole('button', { name: 'Generate Candidate Pairs' })).toBeEnabled(),
    );
    const ranks = () => engine.requests.filter((request) => request.operation === 'rank');
    // Nothing is asked while the breeder ranks by the mean.
    expect(ranks()).toHaveLength(0);

    await user.click(screen.getByRole('combobox', { name: 'Rank by' }));
    await user.click(await screen.findByRole('option', { name: 'Usefulness (best 10% of progeny)' }));
    // One request for the one trait with recorded families: all ten crosses, recorded ones let in.
    await vi.waitFor(() => expect(ranks()).toHaveLength(1));
    expect(ranks()[0]).toMatchObject({
      objectives: { GY: 'maximize' },
      criterion: 'usefulness',
      exclude_historical: false,
      limit: FAMILIES,
    });
    expect(ranks()[0].candidates).toHaveLength(FAMILIES);
    if (sentence) {
      expect(await screen.findByText(sentence)).toBeInTheDocument();
    } else {
      await waitFor(() =>
        expect(services.views.get<{ status: string }>('breed-designer/usefulness-check')?.status).toBe(
          'done',
        ),
      );
      expect(screen.queryByRole('list', { name: 'Usefulness in the recorded families' })).toBeNull();
    }
  });
});
