// The shared view loader: values cleared on input change, one fixed error text, stale answers dropped.
import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useViewData, VIEW_LOAD_ERROR_TEXT } from './view-data-loader';

function controlledLoads() {
  const pending = new Map<string, { resolve: (v: string) => void; reject: (e: unknown) => void }>();
  const load = (key: string) => () =>
    new Promise<string>((resolve, reject) => {
      pending.set(key, { resolve, reject });
    });
  return { load, pending };
}

const settle = () => act(async () => {});

afterEach(() => vi.restoreAllMocks());

describe('useViewData', () => {
  it('clears both values in the render where the inputs change and drops the superseded answer', async () => {
    const { load, pending } = controlledLoads();
    const { result, rerender } = renderHook(({ id }) => useViewData(load(id), [id]), {
      initialProps: { id: 'a' },
    });
    expect(result.current).toEqual({ data: undefined, error: undefined });

    pending.get('a')!.resolve('line a');
    await settle();
    expect(result.current.data).toBe('line a');

    rerender({ id: 'b' });
    expect(result.current).toEqual({ data: undefined, error: undefined });

    rerender({ id: 'c' });
    pending.get('b')!.resolve('line b');
    await settle();
    expect(result.current.data).toBeUndefined();

    pending.get('c')!.resolve('line c');
    await settle();
    expect(result.current.data).toBe('line c');
  });

  it.each([
    ['a rejected promise', () => Promise.reject(new Error('boom'))],
    [
      'a synchronous throw',
      () => {
        throw new Error('boom');
      },
    ],
  ])('turns %s into the one error text and logs the error under Tandura', async (_name, load) => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { result } = renderHook(() => useViewData(load as () => Promise<never>, []));
    await settle();
    expect(result.current).toEqual({ data: undefined, error: VIEW_LOAD_ERROR_TEXT });
    expect(VIEW_LOAD_ERROR_TEXT).toBe('Local Tandura data or services could not be loaded.');
    expect(logged).toHaveBeenCalledWith('Tandura', expect.objectContaining({ message: 'boom' }));
  });

  it('does not load again when rendered with equal inputs', async () => {
    const load = vi.fn(() => Promise.resolve(1));
    const { rerender } = renderHook(({ n }) => useViewData(load, [n, 'x']), { initialProps: { n: 1 } });
    rerender({ n: 1 });
    await settle();
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('drops an answer that arrives after unmount', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { load, pending } = controlledLoads();
    const { unmount } = renderHook(() => useViewData(load('a'), []));
    unmount();
    pending.get('a')!.reject(new Error('late'));
    await settle();
    expect(logged).not.toHaveBeenCalled();
  });
});
