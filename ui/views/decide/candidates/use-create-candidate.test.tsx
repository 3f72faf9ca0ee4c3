// The Create dialog's save: a failure reaches the form that started it, never one dismissed meanwhile.
import { act, renderHook } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { Candidate, CandidateStore } from '@/services/candidate-types';
import { EMPTY_CANDIDATE_FORM } from '@/views/decide/shared/candidate-form';
import { useCreateCandidate } from './use-create-candidate';

function setUp() {
  let refuse: ((error: Error) => void) | undefined;
  const store = {
    create: () => new Promise<Candidate>((_resolve, reject) => (refuse = reject)),
  } as unknown as CandidateStore;
  const deps = {
    store,
    load: vi.fn(async () => []),
    alive: { current: true },
    showAll: vi.fn(),
    select: vi.fn(),
  };
  const hook = renderHook(() => useCreateCandidate(deps));
  return { hook, deps, refuse: (error: Error) => refuse?.(error) };
}

describe('useCreateCandidate', () => {
  it.each([
    { name: 'shows the refusal on the form that is still open', dismiss: false, message: true },
    { name: 'keeps a dismissed form clean of its refusal', dismiss: true, message: false },
  ])('$name', async ({ dismiss, message }) => {
    const { hook, deps, refuse } = setUp();
    act(() => {
      hook.result.current.open();
      hook.result.current.setForm({ ...EMPTY_CANDIDATE_FORM, name: 'Pair', parentA: 'A', parentB: 'B' });
    });
    let saving: Promise<void> | undefined;
    act(() => {
      saving = hook.result.current.save();
    });
    if (dismiss) act(() => hook.result.current.dismiss());
    await act(async () => {
      refuse(new Error('disk full'));
      await saving;
    });

    expect(hook.result.current.createForm.message !== null).toBe(message);
    expect(hook.result.current.creating).toBe(false);
    expect(deps.load).not.toHaveBeenCalled();
  });
});
