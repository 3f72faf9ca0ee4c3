// Which lines are ready for the model: genotyped and accepted as a parent for every trait, as the engine says.
import { TRAIT_CODES } from '@/programme/traits';
import type { EngineMetadata } from './types';

/**
 * The ids in `training_parent_ids` of all four traits. Read from the engine's metadata, never assumed, so
 * lists can mark and filter eligibility before anyone asks the engine for a pair.
 */
export function modelReadyIds(metadata: EngineMetadata): ReadonlySet<string> {
  const lists = TRAIT_CODES.map((code) => metadata.traits[code]?.training_parent_ids ?? []);
  const [first, ...rest] = lists;
  const others = rest.map((ids) => new Set(ids));
  return new Set(first.filter((id) => others.every((set) => set.has(id))));
}
