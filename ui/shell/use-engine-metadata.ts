// The running engine's metadata for views that only decorate with it; undefined while unknown or without an engine.
import type { EngineClientApi, EngineMetadata } from '@/engine/types';
import { useServices } from './services-context';
import { useAnswer } from './use-answer';

// The running engine answers at once; without one (a browser preview) there is simply nothing to show.
const startEngine = (engine: EngineClientApi): Promise<EngineMetadata> => engine.start();

export function useEngineMetadata(): EngineMetadata | undefined {
  return useAnswer(useServices().engine, startEngine);
}
