// (stub until the engine link lands) The single EngineClient and the pair ranking.
import type { TraitCode } from '../services/reference-types';
import type { Direction, EngineClientApi, RankResult } from './types';

export function getEngineClient(): EngineClientApi {
  throw new Error('not built yet');
}

export async function rankParentPairs(
  _lineIds: string[],
  _objectives: Partial<Record<TraitCode, Direction>>,
  _weights?: Partial<Record<TraitCode, number>>,
  _limit = 20,
): Promise<RankResult> {
  throw new Error('not built yet');
}
