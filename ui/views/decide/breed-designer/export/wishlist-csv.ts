// The crosses as the wishlist a bench crossing app reads: one row per cross, female first, asking for the cross
// to be made once (wishType "cross", at least 1, at most 1).
import { toCsv } from '@/services/csv';
import type { ExportCross } from './export-settings';

export const WISHLIST_HEADER = [
  'femaleDbId',
  'maleDbId',
  'femaleName',
  'maleName',
  'wishType',
  'wishMin',
  'wishMax',
] as const;

/** Each planned cross is one pollination to make: the app counts crosses, and a plan asks for each once. */
export const WISH = { type: 'cross', min: 1, max: 1 } as const;

/** `names` gives each line's name by its id; a line without one goes by its id. */
export function wishlistCsv(crosses: readonly ExportCross[], names: ReadonlyMap<string, string>): string {
  const name = (id: string) => names.get(id) || id;
  return toCsv(
    WISHLIST_HEADER,
    crosses.map((cross) => [
      cross.female,
      cross.male,
      name(cross.female),
      name(cross.male),
      WISH.type,
      WISH.min,
      WISH.max,
    ]),
  );
}
