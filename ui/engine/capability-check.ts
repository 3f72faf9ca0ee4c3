// Decides whether an engine's metadata describes a model bundle this interface can work with.
import { SAMPLE_TRAITS, type Direction } from '@/programme/traits';
import { EngineError, type EngineMetadata } from './types';

export const BUNDLE_VERSION = 'final-v1';
export const ARTIFACT_VERSION = '2.0.0';

function member(value: unknown, name: string): unknown {
  return typeof value === 'object' && value !== null ? (value as Record<string, unknown>)[name] : undefined;
}

const isDirection = (value: unknown): value is Direction => value === 'maximize' || value === 'minimize';
const isFiniteNumber = (value: unknown): value is number =>
  typeof value === 'number' && Number.isFinite(value);

/** A table entry the views can lay out: its texts, decimals, directions, kind and whether it is modelled. */
function isTraitEntry(entry: unknown): boolean {
  const directions = member(entry, 'directions');
  const decimals = member(entry, 'decimals');
  const kind = member(entry, 'kind');
  const scale = member(entry, 'scale');
  const reason = member(entry, 'not_modelled_reason');
  return (
    typeof member(entry, 'code') === 'string' &&
    member(entry, 'code') !== '' &&
    typeof member(entry, 'name') === 'string' &&
    typeof member(entry, 'unit') === 'string' &&
    Number.isInteger(decimals) &&
    (decimals as number) >= 0 &&
    (decimals as number) <= 6 &&
    Array.isArray(directions) &&
    directions.length > 0 &&
    directions.every(isDirection) &&
    new Set(directions).size === directions.length &&
    (kind === 'continuous' ||
      (kind === 'rating' &&
        isFiniteNumber(member(scale, 'min')) &&
        isFiniteNumber(member(scale, 'max')) &&
        (member(scale, 'min') as number) < (member(scale, 'max') as number))) &&
    typeof member(entry, 'modelled') === 'boolean' &&
    (reason === undefined || typeof reason === 'string')
  );
}

/** The traits a ranking may be asked for: the code, unit and directions each one's capabilities must carry. */
interface Required {
  code: string;
  unit: string;
  directions: readonly unknown[];
}

/** The table's modelled traits; without a table, the sample's four, exactly as they were fixed. */
function requiredTraits(table: unknown): readonly Required[] {
  if (table === undefined) return SAMPLE_TRAITS;
  const codes = Array.isArray(table) ? table.map((entry) => member(entry, 'code')) : [];
  if (
    !Array.isArray(table) ||
    table.length === 0 ||
    !table.every(isTraitEntry) ||
    new Set(codes).size !== codes.length
  ) {
    throw new EngineError('BUNDLE_INCOMPATIBLE', 'Invalid trait table');
  }
  const modelled = table.filter((entry) => member(entry, 'modelled') === true) as Required[];
  if (modelled.length === 0) throw new EngineError('BUNDLE_INCOMPATIBLE', 'No modelled trait');
  return modelled;
}

/**
 * Throws `BUNDLE_INCOMPATIBLE` unless the metadata passes: a well-formed trait table with at least one
 * modelled trait (or none, for the sample's four), and usable capabilities for each modelled trait. Extra
 * traits and members are allowed.
 */
export function checkEngineMetadata(metadata: unknown): asserts metadata is EngineMetadata {
  if (
    member(metadata, 'bundle_version') !== BUNDLE_VERSION ||
    member(metadata, 'artifact_version') !== ARTIFACT_VERSION
  ) {
    throw new EngineError('BUNDLE_INCOMPATIBLE', 'Unsupported metadata');
  }
  const traits = member(metadata, 'traits');
  // Each trait, in the table's order, with its exact unit text and every direction a ranking may take.
  for (const required of requiredTraits(member(metadata, 'trait_table'))) {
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
