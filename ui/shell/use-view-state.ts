// useState whose value lives in the page's view-state store, so it outlasts the view that shows it.
import { useCallback, useSyncExternalStore, type Dispatch, type SetStateAction } from 'react';
import { useServices } from './services-context';

/**
 * Like `useState`, keyed in the store. The setter keeps working after the view has gone: an answer that
 * arrives while the breeder is elsewhere is there when they come back.
 */
export function useViewState<T>(key: string, initial: T | (() => T)): [T, Dispatch<SetStateAction<T>>] {
  const { views } = useServices();
  if (!views.has(key)) views.seed(key, typeof initial === 'function' ? (initial as () => T)() : initial);
  const value = useSyncExternalStore(
    useCallback((listener) => views.subscribe(key, listener), [views, key]),
    () => views.get<T>(key) as T,
  );
  const set = useCallback<Dispatch<SetStateAction<T>>>(
    (update) => {
      const previous = views.get<T>(key) as T;
      views.set(key, typeof update === 'function' ? (update as (value: T) => T)(previous) : update);
    },
    [views, key],
  );
  return [value, set];
}

/** A ref kept in the store: the same cell for every mount of the view. */
export function useViewRef<T>(key: string, initial: T): { current: T } {
  const { views } = useServices();
  return views.cell(key, initial);
}
