// Line Explorer's own filtering, sorting and paging over the whole reference line list.
import type { LineRecord } from '@/services/reference-types';
import type { TraitCode } from '@/programme/traits';
import { traitValue } from '@/services/line-trait-value';
import { isFromYear, lineYear } from '@/services/line-year';

export type TriState = 'any' | 'yes' | 'no';

/** Bounds of one trait mean; null is open. */
export interface TraitRange {
  min: number | null;
  max: number | null;
}

export interface LineFilters {
  search: string;
  genotype: TriState;
  phenotype: TriState;
  pedigree: TriState;
  /** Genotyped and accepted as a parent for every trait; `any` while eligibility is unknown. */
  modelReady: TriState;
  ranges: Partial<Record<TraitCode, TraitRange>>;
  /** A pasted list of identifiers the table is narrowed to, or null. */
  ids: readonly string[] | null;
  /** Only lines of this year or later; null keeps every year. */
  fromYear: number | null;
}

export const DEFAULT_FILTERS: LineFilters = {
  search: '',
  genotype: 'any',
  phenotype: 'any',
  pedigree: 'any',
  modelReady: 'any',
  ranges: {},
  ids: null,
  fromYear: null,
};

export const PAGE_SIZES = [10, 25, 50, 100] as const;
export const PAGE_SIZE = PAGE_SIZES[0];

export type SortColumn = 'id' | 'observations' | 'year' | TraitCode;
export interface LineSort {
  column: SortColumn;
  descending: boolean;
}
export const DEFAULT_SORT: LineSort = { column: 'id', descending: false };

/** Lower-cased identifiers, computed once per line list so a keystroke costs one substring test per line. */
export function searchKeys(lines: readonly LineRecord[]): string[] {
  return lines.map((line) => line.id.toLowerCase());
}

function passes(state: TriState, flag: boolean): boolean {
  return state === 'any' || (state === 'yes') === flag;
}

function activeRanges(ranges: LineFilters['ranges']): [TraitCode, TraitRange][] {
  return Object.keys(ranges).flatMap((code) => {
    const range = ranges[code];
    return range && (range.min !== null || range.max !== null)
      ? [[code, range] as [TraitCode, TraitRange]]
      : [];
  });
}

function inRange(value: number | null, range: TraitRange): boolean {
  if (value === null) return false;
  return (range.min === null || value >= range.min) && (range.max === null || value <= range.max);
}

/**
 * The matching lines in their original order; the list itself when nothing narrows it (callers must not
 * change it). `modelReady` is the set of model-ready ids, absent while unknown.
 */
export function filterLines(
  lines: readonly LineRecord[],
  filters: LineFilters,
  keys: readonly string[] = searchKeys(lines),
  modelReady?: ReadonlySet<string>,
): LineRecord[] {
  const needle = filters.search.trim().toLowerCase();
  const { genotype, phenotype, pedigree } = filters;
  const ready = modelReady === undefined ? 'any' : filters.modelReady;
  const ranges = activeRanges(filters.ranges);
  const listed = filters.ids === null ? null : new Set(filters.ids.map((id) => id.toUpperCase()));
  if (filtersAreDefault(filters) && needle === '') return lines as LineRecord[];
  const result: LineRecord[] = [];
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    if (needle && !keys[i].includes(needle)) continue;
    if (!passes(genotype, line.hasGenotype)) continue;
    if (!passes(phenotype, line.hasPhenotype)) continue;
    if (!passes(pedigree, line.hasPedigree)) continue;
    if (ready !== 'any' && !passes(ready, line.hasGenotype && modelReady!.has(line.id))) continue;
    if (listed !== null && !listed.has(line.id.toUpperCase())) continue;
    if (ranges.some(([code, range]) => !inRange(traitValue(line, code), range))) continue;
    if (!isFromYear(line, filters.fromYear)) continue;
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
    filters.pedigree === 'any' &&
    filters.modelReady === 'any' &&
    activeRanges(filters.ranges).length === 0 &&
    filters.ids === null &&
    (filters.fromYear ?? null) === null
  );
}

const naturalOrder = new Intl.Collator('en', { numeric: true, sensitivity: 'base' });

/** Identifiers in natural order: GID_2 before GID_10. */
export function compareIds(a: string, b: string): number {
  return naturalOrder.compare(a, b);
}

function sortValue(line: LineRecord, column: Exclude<SortColumn, 'id'>): number | null {
  if (column === 'observations')
    return Number.isFinite(line.phenotypeObservations) ? line.phenotypeObservations : null;
  if (column === 'year') return lineYear(line);
  return traitValue(line, column);
}

/** A sorted copy; missing values go last in either direction, ties keep identifier order. */
export function sortLines(lines: readonly LineRecord[], sort: LineSort): LineRecord[] {
  const sign = sort.descending ? -1 : 1;
  const byId = (a: LineRecord, b: LineRecord) => compareIds(a.id, b.id);
  if (sort.column === 'id') return [...lines].sort((a, b) => sign * byId(a, b));
  const column = sort.column;
  const keyed = lines.map((line) => ({ line, value: sortValue(line, column) }));
  keyed.sort((a, b) => {
    if (a.value === null || b.value === null) {
      if (a.value === b.value) return byId(a.line, b.line);
      return a.value === null ? 1 : -1;
    }
    return a.value === b.value ? byId(a.line, b.line) : sign * (a.value - b.value);
  });
  return keyed.map((entry) => entry.line);
}

/** A click on a header: the same column turns around, another starts ascending (means: highest first). */
export function nextSort(current: LineSort, column: SortColumn): LineSort {
  if (current.column === column) return { column, descending: !current.descending };
  return { column, descending: column !== 'id' };
}

export interface PageInfo {
  first: number;
  last: number;
  hasPrevious: boolean;
  hasNext: boolean;
  start: number;
  end: number;
  pageCount: number;
}

export function pageInfo(pageIndex: number, rowCount: number, pageSize: number = PAGE_SIZE): PageInfo {
  const start = pageIndex * pageSize;
  const end = Math.min(start + pageSize, rowCount);
  const rowsOnPage = Math.max(0, end - start);
  const first = rowsOnPage === 0 ? 0 : start + 1;
  const last = rowsOnPage === 0 ? 0 : first + rowsOnPage - 1;
  const pageCount = Math.max(1, Math.ceil(rowCount / pageSize));
  return { first, last, start, end, pageCount, hasPrevious: pageIndex > 0, hasNext: end < rowCount };
}

/** A page number typed by the breeder (1-based) as a page index within the pages that exist, or null. */
export function pageIndexFromInput(raw: string, pageCount: number): number | null {
  const value = Number(raw.trim());
  if (raw.trim() === '' || !Number.isInteger(value)) return null;
  return Math.min(Math.max(value, 1), pageCount) - 1;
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
