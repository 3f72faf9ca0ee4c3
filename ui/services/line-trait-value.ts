// One reference line's estimate for a trait, as a finite number or null when it has none.
import type { TraitCode } from '@/programme/traits';
import type { LineRecord } from './reference-types';

export function traitValue(line: LineRecord, trait: TraitCode): number | null {
  const estimate = line.estimates?.find((e) => e.trait === trait);
  const value = estimate?.value;
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}
