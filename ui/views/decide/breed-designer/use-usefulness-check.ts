// The usefulness check of the programme's recorded families, made once per page life the first time the
// breeder looks at usefulness, and kept in the view-state store. It never holds up a ranking: it is one
// engine request per trait, and a Generate in between waits for at most one of them.
import { useEffect } from 'react';
import { engineFailureText, type EngineFailureText } from '@/engine/engine-error-text';
import type { EngineClientApi } from '@/engine/types';
import type { Trait, TraitCode } from '@/programme/traits';
import { useServices } from '@/shell/services-context';
import { useViewState } from '@/shell/use-view-state';
import type { LineRecord } from '@/services/reference-types';
import { crossKey, recordedFamilies, type FamilyPrediction, type RecordedFamily } from './usefulness-check';

export interface UsefulnessCheckData {
  families: Partial<Record<TraitCode, RecordedFamily[]>>;
  /** By trait, then by cross key. */
  predictions: Partial<Record<TraitCode, ReadonlyMap<string, FamilyPrediction>>>;
}

export type UsefulnessCheckState =
  | { status: 'idle' | 'running' }
  | { status: 'done'; data: UsefulnessCheckData }
  | { status: 'failed'; failure: EngineFailureText };

/**
 * Each modelled trait's recorded families, and the engine's figures for them: one `rank` of the families'
 * crosses (recorded crosses let in) by the trait's usefulness. A trait whose spread the engine withholds has
 * no usefulness to check.
 */
export async function runUsefulnessCheck(
  lines: readonly LineRecord[],
  traits: readonly Trait[],
  engine: EngineClientApi,
): Promise<UsefulnessCheckData> {
  const metadata = await engine.start();
  const data: UsefulnessCheckData = { families: {}, predictions: {} };
  for (const trait of traits) {
    const { code } = trait;
    if (!trait.modelled || trait.spreadUnavailable || trait.directions.length === 0) continue;
    const families = recordedFamilies(lines, code, new Set(metadata.traits[code]?.training_parent_ids ?? []));
    if (families.length === 0) continue;
    const result = await engine.rank(
      families.map((family) => family.parents),
      { [code]: trait.directions[0] },
      { [code]: 1 },
      families.length,
      { criterion: 'usefulness', excludeHistorical: false },
    );
    const predictions = new Map<string, FamilyPrediction>();
    for (const candidate of result.candidates) {
      const entry = candidate.predictions[code];
      if (entry && typeof entry.usefulness === 'number' && entry.usefulness_direction) {
        predictions.set(crossKey(...candidate.parent_ids), {
          mean: entry.value,
          usefulness: entry.usefulness,
          towards: entry.usefulness_direction,
        });
      }
    }
    data.families[code] = families;
    data.predictions[code] = predictions;
  }
  return data;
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
        setState({ status: 'done', data: await runUsefulnessCheck(lines, traits, engine) });
      } catch (failure) {
        setState({ status: 'failed', failure: engineFailureText(failure, traits) });
      }
    })();
  }, [start, reference, engine, setState, traits]);
  return state;
}
