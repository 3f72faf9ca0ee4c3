// Which lines are ready for the model: genotyped and accepted as a parent for every modelled trait, as the
// engine says.
import { modelledTraits, traitsFromTable } from '@/programme/traits';
import type { EngineMetadata } from './types';

/** The codes of the traits the engine holds a model for, in the programme's order. */
export function modelledCodes(metadata: Pick<EngineMetadata, 'trait_table'>): string[] {
  return modelledTraits(traitsFromTable(metadata.trait_table)).map((trait) => trait.code);
}

/**
 * The ids in `training_parent_ids` of every modelled trait. Read from the engine's metadata, never assumed, so
 * lists can mark and filter eligibility before anyone asks the engine for a pair.
 */
export function modelReadyIds(metadata: EngineMetadata): ReadonlySet<string> {
  const lists = modelledCodes(metadata).map((code) => metadata.traits[code]?.training_parent_ids ?? []);
  const [first = [], ...rest] = lists;
  const others = rest.map((ids) => new Set(ids));
  return new Set(first.filter((id) => others.every((set) => set.has(id))));
}
