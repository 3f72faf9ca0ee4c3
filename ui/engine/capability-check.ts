// Decides whether an engine's metadata describes a model bundle this interface can work with.
import type { TraitCode } from '../services/reference-types';
import { EngineError, type EngineMetadata } from './types';

export const BUNDLE_VERSION = 'final-v1';
export const ARTIFACT_VERSION = '2.0.0';

/** Per trait, in the order checked: the exact unit text and the directions ranking must accept. */
export const REQUIRED_CAPABILITIES: readonly { trait: TraitCode; units: string; directions: string[] }[] = [
  { trait: 'GY', units: 'kg/ha', directions: ['maximize'] },
  { trait: 'DTF', units: 'days', directions: ['minimize', 'maximize'] },
  { trait: 'NO', units: 'modified SES IRRI rating points', directions: ['minimize'] },
  { trait: 'LB', units: 'SES IRRI rating points', directions: ['minimize'] },
];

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
  for (const required of REQUIRED_CAPABILITIES) {
    const entry = member(traits, required.trait);
    const directions = member(entry, 'ranking_directions');
    const usable =
      typeof entry === 'object' &&
      entry !== null &&
      member(entry, 'prediction_enabled') === true &&
      member(entry, 'ranking_enabled') === true &&
      member(entry, 'units') === required.units &&
      Array.isArray(directions) &&
      required.directions.every((direction) => directions.includes(direction));
    if (!usable) throw new EngineError('BUNDLE_INCOMPATIBLE', `Invalid ${required.trait} capabilities`);
  }
}
