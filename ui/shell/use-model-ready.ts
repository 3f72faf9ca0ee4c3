// The model-ready lines for views that mark them; undefined while unknown or without an engine.
import { useMemo } from 'react';
import { modelReadyIds } from '@/engine/model-ready';
import { useEngineMetadata } from './use-engine-metadata';

export function useModelReady(): ReadonlySet<string> | undefined {
  const metadata = useEngineMetadata();
  return useMemo(() => (metadata ? modelReadyIds(metadata) : undefined), [metadata]);
}
