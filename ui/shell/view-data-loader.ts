// The one loader every data view uses: fresh load per input change, one fixed error text, late answers dropped.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';

export const VIEW_LOAD_ERROR_TEXT = 'Local Tandura data or services could not be loaded.';

function sameInputs(a: readonly unknown[], b: readonly unknown[]): boolean {
  return a.length === b.length && a.every((value, index) => Object.is(value, b[index]));
}

interface LoadResult<T> {
  version: number;
  data?: T;
  error?: string;
}

export function useViewData<T>(
  load: () => Promise<T>,
  inputs: readonly unknown[],
): { data: T | undefined; error: string | undefined } {
  // Each distinct set of inputs gets a version; a result only shows while its version is the current one,
  // so both values are empty in the very render where the inputs change.
  const [tracked, setTracked] = useState({ inputs, version: 0 });
  let version = tracked.version;
  if (!sameInputs(tracked.inputs, inputs)) {
    version = tracked.version + 1;
    setTracked({ inputs, version });
  }

  const loadRef = useRef(load);
  useLayoutEffect(() => {
    loadRef.current = load;
  });

  const [result, setResult] = useState<LoadResult<T>>({ version: -1 });

  useEffect(() => {
    let live = true;
    let pending: Promise<T>;
    try {
      pending = Promise.resolve(loadRef.current());
    } catch (error) {
      pending = Promise.reject(error);
    }
    pending.then(
      (data) => {
        if (live) setResult({ version, data });
      },
      (error: unknown) => {
        if (!live) return;
        console.error('Tandura', error);
        setResult({ version, error: VIEW_LOAD_ERROR_TEXT });
      },
    );
    return () => {
      live = false;
    };
  }, [version]);

  const current = result.version === version ? result : undefined;
  return { data: current?.data, error: current?.error };
}
