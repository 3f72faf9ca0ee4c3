// The row saves on their own: rows whose pair the workspace holds are known once it answers, and an answer
// that comes after a save has ended never takes that save back.
import { act, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { describe, expect, it } from 'vitest';
import { fakeHost } from '@/test-support/fake-host';
import { withWorkspaceDatabase } from '@/test-support/fake-workspace-database';
import { servicesOver, withServices } from '@/test-support/services';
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
  const services = servicesOver(host);
  const wrapper = ({ children }: { children: ReactNode }) => withServices(services, children);
  return { host, services, wrapper };
}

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
