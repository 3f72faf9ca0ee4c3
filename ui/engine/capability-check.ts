// Decides whether an engine's metadata describes a model bundle this interface can work with.
import { TRAITS } from '@/programme/traits';
import { EngineError, type EngineMetadata } from './types';

export const BUNDLE_VERSION = 'final-v1';
export const ARTIFACT_VERSION = '2.0.0';

function member(value: unknown, name: string): unknown {
  return typeof value === 'object' && value !== null ? (value as Record<string, unknown>)[name] : undefined;
}

/** Throws `BUNDLE_INCOMPATIBLE` unless the metadata passes; extra traits and members are allowed. */
export function checkEngineMetadata(metadata: unknown): asserts metadata is EngineMetadata {
  if (
    member(metadata, 'bundle_version') !== BUNDLE_VERSION ||
    member(metadata, 'artifact_version') !== ARTIFACT_VERSION
  ) {
    throw new EngineError('BUNDLE_INCOMPATIBLE', 'Unsupported metadata');
  }
  const traits = member(metadata, 'traits');
  // Each trait, in the fixed order, with its exact unit text and every direction a ranking may take.
  for (const required of TRAITS) {
    const entry = member(traits, required.code);
    const directions = member(entry, 'ranking_directions');
    const usable =
      typeof entry === 'object' &&
      entry !== null &&
      member(entry, 'prediction_enabled') === true &&
      member(entry, 'ranking_enabled') === true &&
      member(entry, 'units') === required.unit &&
      Array.isArray(directions) &&
      required.directions.every((direction) => directions.includes(direction));
    if (!usable) throw new EngineError('BUNDLE_INCOMPATIBLE', `Invalid ${required.code} capabilities`);
  }
}
