// Cross Lab's save flow on its own: what is saved, what a failure leaves, and when the dialog may close.
import { act, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { describe, expect, it } from 'vitest';
import type { PredictResult } from '@/engine/types';
import { fakeHost } from '@/test-support/fake-host';
import { withWorkspaceDatabase } from '@/test-support/fake-workspace-database';
import { servicesOver, withServices } from '@/test-support/services';
import { useCandidateSave } from './use-candidate-save';

const result: PredictResult = {
  bundle_version: 'final-v1',
  parent_ids: ['GID_1', 'GID_2'],
  predictions: { GY: { value: 4100.5, units: 'kg/ha' } },
  is_historical_pair: false,
};

function setUp() {
  const host = fakeHost();
  withWorkspaceDatabase(host);
  const services = servicesOver(host);
  const wrapper = ({ children }: { children: ReactNode }) => withServices(services, children);
  return { host, services, hook: renderHook(() => useCandidateSave(), { wrapper }) };
}

describe('the Cross Lab save flow', () => {
  it('saves the shown answer under the form name and offers the candidate holding the pair next time', async () => {
    const { services, hook } = setUp();
    act(() => hook.result.current.open('GID_1', 'GID_2'));
    expect(hook.result.current.dialog.form.name).toBe('GID_1 × GID_2');
    await act(() => hook.result.current.save({ result, historical: false }));
    expect(hook.result.current.dialog.open).toBe(false);
    expect(hook.result.current.savedMessage).toEqual({
      text: 'Saved as the candidate "{name}".',
      values: { name: 'GID_1 × GID_2' },
    });
    const [saved] = await services.candidates.list();
    expect(saved).toMatchObject({ parentA: 'GID_1', source: 'cross-lab' });
    expect(saved.analysis?.predictions.GY.value).toBe(4100.5);

    act(() => hook.result.current.open('GID_2', 'GID_1'));
    await waitFor(() => expect(hook.result.current.dialog.existing?.id).toBe(saved.id));
    expect(hook.result.current.savedMessage).toBeNull();
  });

  it('keeps the dialog open with the reason when the save fails, and says nothing was saved', async () => {
    const { host, hook } = setUp();
    host.handle('plugin:sql|execute', () => Promise.reject({ code: 'busy', message: 'database is locked' }));
    act(() => hook.result.current.open('GID_1', 'GID_2'));
    await act(() => hook.result.current.save({ result, historical: false }));
    expect(hook.result.current.dialog).toMatchObject({ open: true, saving: false });
    expect(hook.result.current.dialog.form.message).toEqual({
      text: 'Could not save candidate. ',
      reason: { message: 'database is locked' },
    });
    expect(hook.result.current.savedMessage).toBeNull();
  });

  it('saves nothing without an answer, and a dropped answer closes the dialog unless its save is under way', async () => {
    const { host, hook } = setUp();
    act(() => hook.result.current.open('GID_1', 'GID_2'));
    await act(() => hook.result.current.save({ result: null, historical: null }));
    expect(host.calls.some(({ command }) => command === 'plugin:sql|execute')).toBe(false);

    let finish: (() => void) | undefined;
    host.handle('plugin:sql|execute', () => new Promise((resolve) => (finish = () => resolve([1, 0]))));
    let saving!: Promise<void>;
    act(() => {
      saving = hook.result.current.save({ result, historical: false });
    });
    await waitFor(() => expect(finish).toBeTypeOf('function'));
    act(() => hook.result.current.closeStale());
    expect(hook.result.current.dialog).toMatchObject({ open: true, saving: true });
    await act(async () => {
      finish?.();
      await saving;
    });
    expect(hook.result.current.dialog.open).toBe(false);

    act(() => hook.result.current.open('GID_1', 'GID_2'));
    act(() => hook.result.current.closeStale());
    expect(hook.result.current.dialog.open).toBe(false);
  });
});
