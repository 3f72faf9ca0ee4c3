// The centred line's offspring as the side list shows them: each with its other parents and one trait's value,
// sorted by that trait or by id. The reference records no year for its lines, so there is no sort by year.
import type { PedigreeDescendant } from '@/services/reference-types';

/** A trait code, or the line id. */
export type FamilySort = string;
export const SORT_BY_ID: FamilySort = 'id';

export interface FamilyRow {
  id: string;
  mates: string[];
  value: number | null;
}

const byId = (a: string, b: string) => a.localeCompare(b, 'en', { numeric: true });

/** By the trait, highest first, lines without a record last; by id in natural order otherwise and on ties. */
export function familyRows(
  family: readonly PedigreeDescendant[],
  trait: string,
  sort: FamilySort,
): FamilyRow[] {
  const rows = family.map((member) => {
    const value = member.estimates.find((estimate) => estimate.trait === trait)?.value;
    return { id: member.id, mates: member.mates, value: typeof value === 'number' ? value : null };
  });
  if (sort === SORT_BY_ID) return rows.sort((a, b) => byId(a.id, b.id));
  return rows.sort((a, b) => {
    if (a.value === null || b.value === null)
      return a.value === b.value ? byId(a.id, b.id) : a.value === null ? 1 : -1;
    return b.value - a.value || byId(a.id, b.id);
  });
}
