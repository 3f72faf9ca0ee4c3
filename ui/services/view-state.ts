// What each view was showing, kept for the life of the page so leaving a view and coming back loses nothing.

type Listener = () => void;

/** Values by key, each with its own listeners; holds no React and knows nothing of the views. */
export interface ViewStateStore {
  has(key: string): boolean;
  get<T>(key: string): T | undefined;
  /** Sets without telling anyone: for a first value made while a view renders. */
  seed<T>(key: string, value: T): void;
  set<T>(key: string, value: T): void;
  subscribe(key: string, listener: Listener): () => void;
  /** A mutable cell that is never rendered (counters read after an await), the same object for every caller. */
  cell<T>(key: string, initial: T): { current: T };
}

export function createViewStateStore(): ViewStateStore {
  const values = new Map<string, unknown>();
  const listeners = new Map<string, Set<Listener>>();
  const cells = new Map<string, { current: unknown }>();
  return {
    has: (key) => values.has(key),
    get: <T>(key: string) => values.get(key) as T | undefined,
    seed(key, value) {
      if (!values.has(key)) values.set(key, value);
    },
    set(key, value) {
      if (values.has(key) && Object.is(values.get(key), value)) return;
      values.set(key, value);
      for (const listener of [...(listeners.get(key) ?? [])]) listener();
    },
    subscribe(key, listener) {
      let set = listeners.get(key);
      if (!set) listeners.set(key, (set = new Set()));
      set.add(listener);
      return () => set.delete(listener);
    },
    cell<T>(key: string, initial: T) {
      let found = cells.get(key);
      if (!found) cells.set(key, (found = { current: initial }));
      return found as { current: T };
    },
  };
}
