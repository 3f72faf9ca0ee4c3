// One answer from a service, for parts that only decorate with it: undefined until it comes, and left so when
// it cannot be had (no host or engine, as in a browser preview), since there is nothing better to show.
import { useEffect, useState } from 'react';

/**
 * `ask(source)` once per source; `ask` should be a module-level function so that it keeps its identity. It may
 * return undefined instead of a promise when there is nothing to ask.
 */
export function useAnswer<S, T>(source: S, ask: (source: S) => Promise<T> | undefined): T | undefined {
  const [answer, setAnswer] = useState<T>();
  useEffect(() => {
    let live = true;
    ask(source)?.then(
      (value) => {
        if (live) setAnswer(value);
      },
      () => {},
    );
    return () => {
      live = false;
    };
  }, [source, ask]);
  return answer;
}
