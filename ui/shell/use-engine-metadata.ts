// The running engine's metadata for views that only decorate with it; undefined while unknown or without an engine.
import { useEffect, useState } from 'react';
import type { EngineMetadata } from '@/engine/types';
import { useServices } from './services-context';

export function useEngineMetadata(): EngineMetadata | undefined {
  const { engine } = useServices();
  const [metadata, setMetadata] = useState<EngineMetadata>();
  useEffect(() => {
    let live = true;
    // The running engine answers at once; without one (a browser preview) there is simply nothing to show.
    engine.start().then(
      (answer) => {
        if (live) setMetadata(answer);
      },
      () => {},
    );
    return () => {
      live = false;
    };
  }, [engine]);
  return metadata;
}
