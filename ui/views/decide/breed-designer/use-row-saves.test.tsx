// The row saves on their own: rows whose pair the workspace holds are known once it answers, and an answer
// that comes after a save has ended never takes that save back.
import { act, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { describe, expect, it } from 'vitest';
import type { EngineClientApi, PredictResult } from '@/engine/types';
import { createServices } from '@/services/services';
import { engineMetadata } from '@/test-support/fake-engine';
import { fakeHost } from '@/test-support/fake-host';
import { withWorkspaceDatabase } from '@/test-support/fake-workspace-database';
import { withServices } from '@/test-support/services';
import type { ResultRow } from './breed-designer-logic';
import { useRowSaves } from './use-row-saves';

const row = (candidateId: string, parentA: string, parentB: string): ResultRow => ({
  candidateId,
  parentA,
  parentB,
  genotype: 'Both',
  historical: 'Not recorded',
  historicalRecorded: false,
  researchStatus: 'Pending',
  analysis: { bundleVersion: 'final-v1', predictions: {}, applicationScore: 0.5, isHistoricalPair: false },
  usefulnessShare: null,
});
const ROWS = [row('C-001', 'L1', 'L2'), row('C-002', 'L1', 'L4')];

function setUp() {
  const host = fakeHost();
  withWorkspaceDatabase(host);
  // Trained on no pair of these rows: a save stores the row's analysis as ranked.
  const services = createServices(host.client, predictingEngine([]).engine);
  const wrapper = ({ children }: { children: ReactNode }) => withServices(services, children);
  return { host, services, wrapper };
}

/** An engine that knows its metadata and predicts a pair, recording which traits each prediction asked for. */
function predictingEngine(parents: Parameters<typeof engineMetadata>[0]) {
  const asked: (readonly string[] | undefined)[] = [];
  const engine = {
    start: async () => engineMetadata(parents),
    predict: async (parentA: string, parentB: string, traits?: readonly string[]): Promise<PredictResult> => {
      asked.push(traits);
      return {
        bundle_version: 'final-v1',
        parent_ids: [parentA, parentB],
        predictions: Object.fromEntries(
          (traits ?? []).map((code) => [code, { value: 91, units: 'days', progeny_sd: 3, usefulness: 86 }]),
        ),
        is_historical_pair: false,
      };
    },
  } as unknown as EngineClientApi;
  return { engine, asked };
}

const RANKED_GY = { value: 8512, units: 'kg/ha', progeny_sd: 251, usefulness: 9013 };

function rankedOnYield(candidateId: string, parentA: string, parentB: string): ResultRow {
  const plain = row(candidateId, parentA, parentB);
  return {
    ...plain,
    analysis: {
      ...plain.analysis,
      predictions: { GY: RANKED_GY },
      objectives: { GY: 'maximize' },
      weights: { GY: 1 },
    },
  };
}

describe('what a row save stores', () => {
  function setUpWith(parents: Parameters<typeof engineMetadata>[0]) {
    const host = fakeHost();
    withWorkspaceDatabase(host);
    const { engine, asked } = predictingEngine(parents);
    const services = createServices(host.client, engine);
    const wrapper = ({ children }: { children: ReactNode }) => withServices(services, children);
    return { services, wrapper, asked };
  }

  it.each([
    {
      case: 'both parents trained on every trait',
      parents: ['L1', 'L2'],
      traits: ['GY', 'DTF', 'NO', 'LB'],
    },
    {
      case: 'one parent untrained on flowering time and lodging',
      parents: { GY: ['L1', 'L2'], DTF: ['L1'], NO: ['L1', 'L2'], LB: ['L2'] },
      traits: ['GY', 'NO'],
    },
  ])('every predictable trait, the ranked ones as ranked ($case)', async ({ parents, traits }) => {
    const { services, wrapper, asked } = setUpWith(parents);
    const ranked = [rankedOnYield('C-001', 'L1', 'L2')];
    const { result } = renderHook(() => useRowSaves(ranked, 1), { wrapper });
    act(() => result.current.save(ranked[0], 'save'));
    await waitFor(() => expect(result.current.states['C-001']?.kind).toBe('saved'));
    expect(asked).toEqual([traits]);
    const [saved] = await services.candidates.list();
    const predictions = saved.analysis?.predictions ?? {};
    expect(Object.keys(predictions)).toEqual(traits);
    // The weighted trait keeps the ranking's figures; the others are the pair's own prediction, whole.
    expect(predictions.GY).toEqual(RANKED_GY);
    for (const code of traits.filter((code) => code !== 'GY'))
      expect(predictions[code]).toEqual({ value: 91, units: 'days', progeny_sd: 3, usefulness: 86 });
    // What scored it is kept with it.
    expect(saved.analysis).toMatchObject({
      objectives: { GY: 'maximize' },
      weights: { GY: 1 },
      applicationScore: 0.5,
    });
  });

  it('updates a saved pair with every trait as well', async () => {
    const { services, wrapper } = setUpWith(['L1', 'L2']);
    const held = await services.candidates.create({ name: 'Older', parentA: 'L1', parentB: 'L2' });
    const ranked = [rankedOnYield('C-001', 'L1', 'L2')];
    const { result } = renderHook(() => useRowSaves(ranked, 1), { wrapper });
    act(() => result.current.update(ranked[0], held.id));
    await waitFor(() => expect(result.current.states['C-001']?.kind).toBe('updated'));
    const updated = await services.candidates.get(held.id);
    expect(Object.keys(updated?.analysis?.predictions ?? {})).toEqual(['GY', 'DTF', 'NO', 'LB']);
  });
});

describe('the row saves of one ranking', () => {
  it('marks the rows whose pair the workspace holds, and those only', async () => {
    const { services, wrapper } = setUp();
    const held = await services.candidates.create({ name: 'Older', parentA: 'L2', parentB: 'L1' });
    const { result } = renderHook(() => useRowSaves(ROWS, 1), { wrapper });
    await waitFor(() =>
      expect(result.current.states['C-001']).toEqual({ kind: 'exists', candidateId: held.id }),
    );
    expect(result.current.states['C-002']).toBeUndefined();
    expect([...result.current.savedRows]).toEqual(['C-001']);
  });

  it('keeps a save that ended while the workspace was answering, whatever the answer says', async () => {
    const { host, wrapper } = setUp();
    const database = fakeHost();
    withWorkspaceDatabase(database);
    for (const command of ['plugin:sql|load', 'plugin:sql|execute', 'plugin:sql|select'])
      host.handle(command, (args) => database.client.invoke(command, args));
    let answer: (() => void) | undefined;
    // The list the lookup asks for is answered only when the test says, from the table as it stood then.
    host.handle('plugin:sql|select', async (args) => {
      const rows = await database.client.invoke('plugin:sql|select', args);
      if (!String(args.query).includes('FROM candidates ORDER BY')) return rows;
      return new Promise((resolve) => (answer = () => resolve(rows)));
    });
    const { result } = renderHook(() => useRowSaves(ROWS, 1), { wrapper });
    await waitFor(() => expect(answer).toBeTypeOf('function'));
    act(() => result.current.save(ROWS[1], 'save'));
    await waitFor(() => expect(result.current.states['C-002']?.kind).toBe('saved'));
    await act(async () => answer?.());
    expect(result.current.states['C-002']?.kind).toBe('saved');
    expect(result.current.lookup).toBeNull();
  });
});
