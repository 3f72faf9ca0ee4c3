// The usefulness check of the programme's recorded families, made once per page life the first time the
// breeder looks at usefulness, and kept in the view-state store. It never holds up a ranking: its predictions
// go to the engine a few at a time, so a Generate in between waits for at most those.
import { useEffect } from 'react';
import { engineFailureText, type EngineFailureText } from '@/engine/engine-error-text';
import type { EngineClientApi, EngineMetadata } from '@/engine/types';
import { modelledCodes } from '@/engine/model-ready';
import type { Trait, TraitCode } from '@/programme/traits';
import { useServices } from '@/shell/services-context';
import { useViewState } from '@/shell/use-view-state';
import type { LineRecord } from '@/services/reference-types';
import { familyKey, recordedFamilies, type FamilyPrediction, type RecordedFamily } from './usefulness-check';

/** At most this many predictions in flight at once. */
const IN_FLIGHT = 4;

export interface UsefulnessCheckData {
  families: Partial<Record<TraitCode, RecordedFamily[]>>;
  /** By family key, then by trait. */
  predictions: ReadonlyMap<string, Partial<Record<TraitCode, FamilyPrediction>>>;
}

export type UsefulnessCheckState =
  | { status: 'idle' | 'running' }
  | { status: 'done'; data: UsefulnessCheckData }
  | { status: 'failed'; failure: EngineFailureText };

/** Each recorded pair once, with the traits it counts for. */
function pairsToPredict(families: UsefulnessCheckData['families']) {
  const pairs = new Map<string, { parents: [string, string]; traits: TraitCode[] }>();
  for (const [code, list] of Object.entries(families)) {
    for (const family of list ?? []) {
      const key = familyKey(family);
      const pair = pairs.get(key) ?? { parents: family.parents, traits: [] };
      pair.traits.push(code);
      pairs.set(key, pair);
    }
  }
  return [...pairs.entries()];
}

export async function runUsefulnessCheck(
  lines: readonly LineRecord[],
  metadata: EngineMetadata,
  engine: EngineClientApi,
): Promise<UsefulnessCheckData> {
  const families: UsefulnessCheckData['families'] = {};
  for (const code of modelledCodes(metadata)) {
    families[code] = recordedFamilies(lines, code, new Set(metadata.traits[code]?.training_parent_ids ?? []));
  }
  const pending = pairsToPredict(families);
  const predictions = new Map<string, Partial<Record<TraitCode, FamilyPrediction>>>();
  const worker = async () => {
    for (let next = pending.shift(); next; next = pending.shift()) {
      const [key, { parents, traits }] = next;
      const result = await engine.predict(parents[0], parents[1], traits).catch((failure: unknown) => {
        // One refusal fails the check: the families not yet asked are not asked.
        pending.length = 0;
        throw failure;
      });
      const byTrait: Partial<Record<TraitCode, FamilyPrediction>> = {};
      for (const code of traits) {
        const entry = result.predictions[code];
        // A trait whose spread the engine withholds has no usefulness to check.
        if (entry && typeof entry.usefulness === 'number' && entry.usefulness_direction) {
          byTrait[code] = {
            mean: entry.value,
            usefulness: entry.usefulness,
            towards: entry.usefulness_direction,
          };
        }
      }
      predictions.set(key, byTrait);
    }
  };
  await Promise.all(Array.from({ length: IN_FLIGHT }, worker));
  return { families, predictions };
}

/** The check's state; `wanted` starts it the first time it is true. */
export function useUsefulnessCheck(wanted: boolean, traits: readonly Trait[]): UsefulnessCheckState {
  const { reference, engine } = useServices();
  const [state, setState] = useViewState<UsefulnessCheckState>('breed-designer/usefulness-check', {
    status: 'idle',
  });
  const start = wanted && state.status === 'idle';
  useEffect(() => {
    if (!start) return;
    setState({ status: 'running' });
    void (async () => {
      try {
        const lines = await reference.allLines();
        const metadata = await engine.start();
        setState({ status: 'done', data: await runUsefulnessCheck(lines, metadata, engine) });
      } catch (failure) {
        setState({ status: 'failed', failure: engineFailureText(failure, traits) });
      }
    })();
  }, [start, reference, engine, setState, traits]);
  return state;
}
