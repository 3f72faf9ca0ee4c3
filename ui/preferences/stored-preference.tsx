// A preference kept in the web view's local storage: read once at start, applied to the page before it paints
// and written back on every change. An unknown or unreadable value gives the default; a failed write is ignored.
import {
  createContext,
  useCallback,
  useContext,
  useLayoutEffect,
  useMemo,
  useState,
  type ReactNode,
} from 'react';

export interface PreferenceRule<T extends string> {
  key: string;
  values: readonly T[];
  fallback: T;
  /** Shows the value on the page (a root attribute). */
  show: (value: T) => void;
}

export function isPreferenceValue<T extends string>(rule: PreferenceRule<T>, value: unknown): value is T {
  return typeof value === 'string' && (rule.values as readonly string[]).includes(value);
}

export function readPreference<T extends string>(rule: PreferenceRule<T>): T {
  let stored: string | null = null;
  try {
    stored = window.localStorage.getItem(rule.key);
  } catch {
    // Storage the web view forbids reads as empty.
  }
  return isPreferenceValue(rule, stored) ? stored : rule.fallback;
}

/** Shows the value and stores it, which also replaces an invalid stored value. */
export function applyPreference<T extends string>(rule: PreferenceRule<T>, value: T): void {
  rule.show(value);
  try {
    window.localStorage.setItem(rule.key, value);
  } catch {
    // The preference then lasts only for this page's life.
  }
}

export interface PreferenceState<T extends string> {
  value: T;
  /** Takes only the rule's values; anything else is ignored. */
  setValue: (value: string) => void;
}

/** A provider holding one preference, its hook (which fails outside it, naming both) and a lenient reader. */
export function createPreference<T extends string>(
  rule: PreferenceRule<T>,
  names: { provider: string; hook: string },
) {
  const Context = createContext<PreferenceState<T> | null>(null);

  function Provider({ children }: { children: ReactNode }) {
    const [value, setState] = useState<T>(() => readPreference(rule));
    // Layout effect: the page shows the value before the browser paints.
    useLayoutEffect(() => applyPreference(rule, value), [value]);
    const setValue = useCallback((next: string) => {
      if (isPreferenceValue(rule, next)) setState(next);
    }, []);
    const state = useMemo(() => ({ value, setValue }), [value, setValue]);
    return <Context.Provider value={state}>{children}</Context.Provider>;
  }

  function usePreference(): PreferenceState<T> {
    const state = useContext(Context);
    if (!state) throw new Error(`${names.hook} requires ${names.provider}`);
    return state;
  }

  /** The value, or undefined outside the provider. */
  function usePreferenceIfProvided(): T | undefined {
    return useContext(Context)?.value;
  }

  return { Provider, usePreference, usePreferenceIfProvided };
}
