// The model's own breeding value of each line, per trait, as the engine's `breeding_values` answers it.
import { EngineError } from './types';

/** Per line id, per trait code: the value, or null where the model has none for the line. */
export type LineBreedingValues = ReadonlyMap<string, Readonly<Record<string, number | null>>>;

function isValueRecord(values: unknown, traits: readonly string[] | undefined): boolean {
  if (typeof values !== 'object' || values === null || Array.isArray(values)) return false;
  const entries = Object.entries(values as Record<string, unknown>);
  if (!entries.every(([, value]) => value === null || (typeof value === 'number' && Number.isFinite(value))))
    return false;
  return traits === undefined || traits.every((code) => code in (values as object));
}

/** Checks the answer's shape: one row per asked id, in order, each with a value or null per trait. */
export function parseBreedingValues(
  result: unknown,
  lineIds: readonly string[],
  traits?: readonly string[],
): LineBreedingValues {
  const rows = (result as { breeding_values?: unknown } | null)?.breeding_values;
  const invalid = () => new EngineError('IPC_INVALID', 'Invalid breeding values response');
  if (!Array.isArray(rows) || rows.length !== lineIds.length) throw invalid();
  const values = new Map<string, Readonly<Record<string, number | null>>>();
  rows.forEach((row: unknown, index) => {
    const { line_id: id, values: record } = (row ?? {}) as { line_id?: unknown; values?: unknown };
    if (id !== lineIds[index].trim() || !isValueRecord(record, traits)) throw invalid();
    values.set(id, record as Record<string, number | null>);
  });
  return values;
}
