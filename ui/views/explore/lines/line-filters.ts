// Line Explorer's own filtering, paging and value formatting over the whole reference line list.
import type { LineRecord } from '@/services/reference-types';
import type { TraitCode } from '@/services/traits';

export type TriState = 'any' | 'yes' | 'no';

export interface LineFilters {
  search: string;
  genotype: TriState;
  phenotype: TriState;
  pedigree: TriState;
}

export const DEFAULT_FILTERS: LineFilters = {
  search: '',
  genotype: 'any',
  phenotype: 'any',
  pedigree: 'any',
};
export const PAGE_SIZE = 10;

/** Lower-cased identifiers, computed once per line list so a keystroke costs one substring test per line. */
export function searchKeys(lines: readonly LineRecord[]): string[] {
  return lines.map((line) => line.id.toLowerCase());
}

function passes(state: TriState, flag: boolean): boolean {
  return state === 'any' || (state === 'yes') === flag;
}

/** The matching lines in their original order; the list itself when nothing narrows it (callers must not change it). */
export function filterLines(
  lines: readonly LineRecord[],
  filters: LineFilters,
  keys: readonly string[] = searchKeys(lines),
): LineRecord[] {
  const needle = filters.search.trim().toLowerCase();
  const { genotype, phenotype, pedigree } = filters;
  // Nothing to filter: hand back the list itself rather than copying every line.
  if (!needle && genotype === 'any' && phenotype === 'any' && pedigree === 'any')
    return lines as LineRecord[];
  const result: LineRecord[] = [];
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    if (needle && !keys[i].includes(needle)) continue;
    if (!passes(genotype, line.hasGenotype)) continue;
    if (!passes(phenotype, line.hasPhenotype)) continue;
    if (!passes(pedigree, line.hasPedigree)) continue;
    result.push(line);
  }
  return result;
}

/** "Clear" has nothing to do only when every filter is at its default; a search of blanks counts as set. */
export function filtersAreDefault(filters: LineFilters): boolean {
  return (
    filters.search === '' &&
    filters.genotype === 'any' &&
    filters.phenotype === 'any' &&
    filters.pedigree === 'any'
  );
}

export interface PageInfo {
  first: number;
  last: number;
  hasPrevious: boolean;
  hasNext: boolean;
  start: number;
  end: number;
}

export function pageInfo(pageIndex: number, rowCount: number, pageSize = PAGE_SIZE): PageInfo {
  const start = pageIndex * pageSize;
  const end = Math.min(start + pageSize, rowCount);
  const rowsOnPage = Math.max(0, end - start);
  const first = rowsOnPage === 0 ? 0 : start + 1;
  const last = rowsOnPage === 0 ? 0 : first + rowsOnPage - 1;
  return { first, last, start, end, hasPrevious: pageIndex > 0, hasNext: end < rowCount };
}

/** The profile stays on a line hidden by the filters, but an empty result always shows the placeholder. */
export function selectedLine(
  filtered: readonly LineRecord[],
  all: readonly LineRecord[],
  selectedId: string | null,
): LineRecord | undefined {
  if (selectedId === null || filtered.length === 0) return undefined;
  return filtered.find((line) => line.id === selectedId) ?? all.find((line) => line.id === selectedId);
}

export function emptyStateQueryLabel(search: string): string {
  return search.trim() || 'any of your filters';
}

export function traitValue(line: LineRecord, trait: TraitCode): number | null {
  const estimate = line.estimates?.find((e) => e.trait === trait);
  const value = estimate?.value;
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

/** Trait means follow the runtime's default locale, not the interface language. */
export function formatTraitValue(trait: TraitCode, value: number | null): string {
  if (value === null) return '—';
  switch (trait) {
    case 'GY':
      return value.toLocaleString();
    case 'DTF':
      return String(value);
    default:
      return value.toFixed(1);
  }
}
