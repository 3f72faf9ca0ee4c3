// The model-ready lines for views that mark them; undefined while unknown or without an engine.
import { useEffect, useState } from 'react';
import { modelReadyIds } from '@/engine/model-ready';
import { useServices } from './services-context';

export function useModelReady(): ReadonlySet<string> | undefined {
  const { engine } = useServices();
  const [ready, setReady] = useState<ReadonlySet<string>>();
  useEffect(() => {
    let live = true;
    // The running engine answers at once; without one (a browser preview) there is simply no mark.
    engine.start().then(
      (metadata) => {
        if (live) setReady(modelReadyIds(metadata));
      },
      () => {},
    );
    return () => {
      live = false;
    };
  }, [engine]);
  return ready;
}
