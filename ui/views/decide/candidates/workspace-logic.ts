// The Candidate Workspace's rules without React: visible list, tags cell, selection, comparison, texts.
import type { Candidate, CandidateSource, ReviewStatus } from '@/services/candidate-types';
import { STATUS_OPTIONS } from '../shared/candidate-form';
import type { Translate } from '@/i18n/translate';
import type { Trait, TraitCode } from '@/programme/traits';
import { savedTraitCodes } from '@/services/saved-traits';

export const SOURCE_OPTIONS: readonly { value: CandidateSource; label: string }[] = [
  { value: 'cross-lab', label: 'Cross Lab' },
  { value: 'breed-designer', label: 'Breed Designer' },
  { value: 'manual', label: 'Manual' },
];

export type SortKey = 'created-newest' | 'created-oldest' | 'updated-newest' | 'name';

export const SORT_OPTIONS: readonly { value: SortKey; label: string }[] = [
  { value: 'created-newest', label: 'Created: newest' },
  { value: 'created-oldest', label: 'Created: oldest' },
  { value: 'updated-newest', label: 'Updated: newest' },
  { value: 'name', label: 'Name: A–Z' },
];

export type Layout = 'list' | 'grid';
export type StatusFilter = ReviewStatus | 'all';
export type SourceFilter = CandidateSource | 'all';

export const COMPARISON_LIMIT = 3;

/** The shown text of a status, translated; a value outside the four is shown as stored. */
export function shownStatus(status: string, t: Translate): string {
  const label = STATUS_OPTIONS.find((option) => option.value === status)?.label;
  return label === undefined ? status : t(label);
}

export interface ListQuery {
  search: string;
  source: SourceFilter;
  status: StatusFilter;
  sort: SortKey;
}

// The platform's own locale-aware comparison, made once: a collator is far cheaper than localeCompare per pair.
const collator = new Intl.Collator();

// Stored timestamps all have the one form YYYY-MM-DDTHH:MM:SS.sssZ: digits and punctuation at fixed places, so
// the collator's order is the code-unit order, which is chronological and many times cheaper on long lists.
function compareTimestamps(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

const ORDERS: Record<SortKey, (a: Candidate, b: Candidate) => number> = {
  'created-newest': (a, b) => compareTimestamps(b.createdAt, a.createdAt),
  'created-oldest': (a, b) => compareTimestamps(a.createdAt, b.createdAt),
  'updated-newest': (a, b) => compareTimestamps(b.updatedAt, a.updatedAt),
  name: (a, b) => collator.compare(a.name, b.name),
};

// Loaded candidates are never edited in place (every change reloads), so their search text can be kept.
const searchTexts = new WeakMap<Candidate, string>();

function searchText(candidate: Candidate): string {
  let text = searchTexts.get(candidate);
  if (text === undefined) {
    text = [candidate.name, candidate.parentA, candidate.parentB, ...candidate.tags].join(' ').toLowerCase();
    searchTexts.set(candidate, text);
  }
  return text;
}

/** The list in the chosen order; stable, so candidates that compare equal keep the store's order. */
export function sortCandidates(list: readonly Candidate[], sort: SortKey): Candidate[] {
  return [...list].sort(ORDERS[sort]);
}

/** Keeps the candidates of the chosen source and status whose text holds the trimmed, lower-cased search. */
export function filterCandidates(list: readonly Candidate[], query: Omit<ListQuery, 'sort'>): Candidate[] {
  const needle = query.search.trim().toLowerCase();
  return list.filter(
    (candidate) =>
      (query.source === 'all' || candidate.source === query.source) &&
      (query.status === 'all' || candidate.reviewStatus === query.status) &&
      (needle === '' || searchText(candidate).includes(needle)),
  );
}

/**
 * Filters, searches and sorts. Filtering a stably sorted list gives the same order as sorting the filtered
 * one, so the view sorts once per list and order and only filters on each keystroke.
 */
export function visibleCandidates(list: readonly Candidate[], query: ListQuery): Candidate[] {
  return filterCandidates(sortCandidates(list, query.sort), query);
}

/** The one tag a row shows (any `demo` tag moved behind the others) and how many more there are. */
export function tagsCell(tags: readonly string[]): { first: string; more: number } | null {
  if (tags.length === 0) return null;
  const first = tags.find((tag) => tag !== 'demo') ?? tags[0];
  return { first, more: tags.length - 1 };
}

/** Keeps the selection while that candidate is visible, else falls back to the first visible one. */
export function keptSelection(selectedId: string | null, visible: readonly Candidate[]): string | null {
  if (selectedId !== null && visible.some((candidate) => candidate.id === selectedId)) return selectedId;
  return visible[0]?.id ?? null;
}

/** Removes a ticked id, or appends it while fewer than three are ticked. */
export function toggleComparison(selection: readonly string[], id: string): string[] {
  if (selection.includes(id)) return selection.filter((selected) => selected !== id);
  return selection.length < COMPARISON_LIMIT ? [...selection, id] : [...selection];
}

/** Ids of candidates that no longer exist leave the selection; filtered-out ones stay. */
export function pruneComparison(selection: readonly string[], list: readonly Candidate[]): string[] {
  const ids = new Set(list.map((candidate) => candidate.id));
  return selection.filter((id) => ids.has(id));
}

/** The ticked candidates that still exist, in tick order. */
export function comparedCandidates(selection: readonly string[], list: readonly Candidate[]): Candidate[] {
  const byId = new Map(list.map((candidate) => [candidate.id, candidate]));
  return selection.flatMap((id) => byId.get(id) ?? []);
}

/** The figures the list can show beside each candidate: the score it was ranked by, and each trait's mean. */
export type ListColumn = 'score' | TraitCode;

/** The score, then the programme's traits, then any trait a saved candidate holds that the programme lacks. */
export function listColumns(traits: readonly Trait[], list: readonly Candidate[]): ListColumn[] {
  return [
    'score',
    ...savedTraitCodes(
      traits,
      list.map((candidate) => candidate.analysis),
    ),
  ];
}

/** The score and the programme's first modelled trait. */
export function initialColumns(traits: readonly Trait[]): ListColumn[] {
  const first = traits.find((trait) => trait.modelled);
  return first ? ['score', first.code] : ['score'];
}

export type SortDirection = 'ascending' | 'descending';
export interface ColumnSort {
  column: ListColumn;
  direction: SortDirection;
}

/** The saved figure of a column, or null where the candidate has none (a manual one, an older save). */
export function columnValue(candidate: Candidate, column: ListColumn): number | null {
  const analysis = candidate.analysis;
  const value = column === 'score' ? analysis?.applicationScore : analysis?.predictions?.[column]?.value;
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

/** Descending first (the best score on top), then ascending, then back. */
export function nextColumnSort(current: ColumnSort | null, column: ListColumn): ColumnSort {
  if (current?.column === column && current.direction === 'descending')
    return { column, direction: 'ascending' };
  return { column, direction: 'descending' };
}

/**
 * The list by one column's figure; candidates without it go last either way, and ties keep the list's own order,
 * so the toolbar's order breaks them.
 */
export function sortByColumn(list: readonly Candidate[], sort: ColumnSort): Candidate[] {
  const sign = sort.direction === 'ascending' ? 1 : -1;
  return [...list].sort((a, b) => {
    const x = columnValue(a, sort.column);
    const y = columnValue(b, sort.column);
    if (x === null || y === null) return x === y ? 0 : x === null ? 1 : -1;
    return sign * (x - y);
  });
}

/**
 * Chosen columns keep the offered order, whatever order they were ticked in. A chosen column no longer offered
 * (a trait of another programme) stays chosen, behind them, should it be offered again.
 */
export function toggleColumn(
  columns: readonly ListColumn[],
  column: ListColumn,
  offered: readonly ListColumn[],
): ListColumn[] {
  const next = columns.includes(column) ? columns.filter((c) => c !== column) : [...columns, column];
  return [...offered.filter((c) => next.includes(c)), ...next.filter((c) => !offered.includes(c))];
}
