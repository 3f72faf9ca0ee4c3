// Filtering, sorting, paging and selection lookup of the Line Explorer.
import { describe, expect, it } from 'vitest';
import type { LineRecord } from '@/services/reference-types';
import {
  DEFAULT_FILTERS,
  emptyStateQueryLabel,
  filterLines,
  filtersAreDefault,
  nextSort,
  pageIndexFromInput,
  pageInfo,
  sortLines,
  selectedLine,
} from './line-filters';
import { traitValue } from '@/services/line-trait-value';

function line(id: string, flags = 'gpd', estimates: LineRecord['estimates'] = []): LineRecord {
  return {
    id,
    name: id,
    hasGenotype: flags.includes('g'),
    hasPhenotype: flags.includes('p'),
    hasPedigree: flags.includes('d'),
    phenotypeObservations: 0,
    knownParents: [],
    estimates,
  };
}

const lines = [
  line('GID_12', 'p'),
  line('gid_120', 'gp'),
  line('GID_3120', 'gd'),
  line('GID_7', ''),
  line('XGID_12X', 'pd'),
];
const ids = (result: LineRecord[]) => result.map((l) => l.id);

describe('filterLines', () => {
  it.each([
    ['  gid_12 ', {}, ['GID_12', 'gid_120', 'XGID_12X']],
    ['', { genotype: 'no', phenotype: 'yes' }, ['GID_12', 'XGID_12X']],
    ['', { pedigree: 'yes', genotype: 'yes' }, ['GID_3120']],
    ['7', { genotype: 'yes' }, []],
    ['   ', {}, ['GID_12', 'gid_120', 'GID_3120', 'GID_7', 'XGID_12X']],
  ] as const)(
    'search %j with %j keeps the matching lines in their original order',
    (search, rest, expected) => {
      expect(ids(filterLines(lines, { ...DEFAULT_FILTERS, search, ...rest }))).toEqual(expected);
    },
  );

  it('hands back the list itself when no filter narrows it', () => {
    expect(filterLines(lines, DEFAULT_FILTERS)).toBe(lines);
  });

  it('searches the identifier only, not the name', () => {
    const named = { ...line('GID_1'), name: 'Sabrosa' };
    expect(filterLines([named], { ...DEFAULT_FILTERS, search: 'sabrosa' })).toEqual([]);
  });
});

describe('filtersAreDefault', () => {
  it.each([
    [DEFAULT_FILTERS, true],
    [{ ...DEFAULT_FILTERS, search: '  ' }, false],
    [{ ...DEFAULT_FILTERS, pedigree: 'no' }, false],
  ] as const)('%j gives %s', (filters, expected) => {
    expect(filtersAreDefault(filters)).toBe(expected);
  });
});

describe('pageInfo', () => {
  it.each([
    [0, 23, { first: 1, last: 10, hasPrevious: false, hasNext: true }],
    [2, 23, { first: 21, last: 23, hasPrevious: true, hasNext: false }],
    [0, 0, { first: 0, last: 0, hasPrevious: false, hasNext: false }],
    [0, 10, { first: 1, last: 10, hasPrevious: false, hasNext: false }],
    [1, 20, { first: 11, last: 20, hasPrevious: true, hasNext: false }],
  ])('page %i of %i rows reads its range and enables the right buttons', (page, rows, expected) => {
    expect(pageInfo(page, rows)).toMatchObject(expected);
  });
});

describe('selectedLine', () => {
  const filtered = [lines[0]];
  it.each([
    ['GID_12', filtered, 'GID_12'],
    ['GID_7', filtered, 'GID_7'],
    ['GID_7', [], undefined],
    ['NOPE', filtered, undefined],
    [null, filtered, undefined],
  ] as const)(
    'selection %s is looked up in the filtered lines, then in all lines',
    (id, within, expected) => {
      expect(selectedLine(within, lines, id)?.id).toBe(expected);
    },
  );
});

describe('empty state and trait values', () => {
  it('names the trimmed search, or the filters when the search is blank', () => {
    expect(emptyStateQueryLabel('  zz ')).toBe('zz');
    expect(emptyStateQueryLabel('   ')).toBe('any of your filters');
  });

  it('treats a missing estimate and a null value alike', () => {
    const withNull = line('A', '', [{ trait: 'GY', value: null, unit: 'kg/ha', observationCount: 0 }]);
    expect(traitValue(withNull, 'GY')).toBeNull();
    expect(traitValue(withNull, 'NO')).toBeNull();
    const withValue = line('B', '', [{ trait: 'NO', value: 2, unit: 'x', observationCount: 1 }]);
    expect(traitValue(withValue, 'NO')).toBe(2);
  });
});

const est = (GY: number | null, NO?: number): LineRecord['estimates'] => [
  { trait: 'GY', value: GY, unit: 'kg/ha', observationCount: 1 },
  ...(NO === undefined ? [] : [{ trait: 'NO', value: NO, unit: 'x', observationCount: 1 }]),
];

describe('sortLines', () => {
  const sortable = [
    line('GID_100', 'g', est(8000)),
    line('GID_2', 'g', est(null)),
    line('GID_10', 'g', est(9000)),
    line('gid_1', 'g', est(8000)),
  ];
  it.each([
    [{ column: 'id', descending: false }, ['gid_1', 'GID_2', 'GID_10', 'GID_100']],
    [{ column: 'id', descending: true }, ['GID_100', 'GID_10', 'GID_2', 'gid_1']],
    // Ties in identifier order; a missing value goes last either way.
    [{ column: 'GY', descending: true }, ['GID_10', 'gid_1', 'GID_100', 'GID_2']],
    [{ column: 'GY', descending: false }, ['gid_1', 'GID_100', 'GID_10', 'GID_2']],
  ] as const)('%j orders naturally with missing values last', (sort, expected) => {
    expect(ids(sortLines(sortable, sort))).toEqual(expected);
  });

  it('turns the same column around and starts a trait column highest first', () => {
    expect(nextSort({ column: 'id', descending: false }, 'id')).toEqual({ column: 'id', descending: true });
    expect(nextSort({ column: 'id', descending: false }, 'GY')).toEqual({ column: 'GY', descending: true });
  });
});

describe('range, model-ready and pasted-list filters', () => {
  const ranged = [line('A', 'g', est(7000, 2)), line('B', '', est(8500, 6)), line('C', 'g', est(null))];
  const ready = new Set(['A', 'B']);
  it.each([
    [{ ranges: { GY: { min: 8000, max: null } } }, ['B']],
    [{ ranges: { GY: { min: null, max: 7000 } } }, ['A']],
    [{ ranges: { NO: { min: 1, max: 3 }, GY: { min: null, max: null } } }, ['A']],
    // Genotyped and in the engine's list: B is listed but has no genotype.
    [{ modelReady: 'yes' }, ['A']],
    [{ modelReady: 'no' }, ['B', 'C']],
    [{ ids: ['c', 'a'] }, ['A', 'C']],
  ] as const)('%j keeps %j', (patch, expected) => {
    expect(ids(filterLines(ranged, { ...DEFAULT_FILTERS, ...patch }, undefined, ready))).toEqual(expected);
  });

  it('ignores the model-ready filter while eligibility is unknown', () => {
    expect(ids(filterLines(ranged, { ...DEFAULT_FILTERS, modelReady: 'yes' }))).toEqual(['A', 'B', 'C']);
  });
});

describe('pageIndexFromInput', () => {
  it.each([
    ['3', 10, 2],
    ['0', 10, 0],
    ['99', 10, 9],
    ['  ', 10, null],
    ['2.5', 10, null],
  ] as const)('%j of %i pages goes to index %j', (raw, pages, expected) => {
    expect(pageIndexFromInput(raw, pages)).toBe(expected);
  });
});

describe('the line year', () => {
  const dated = (id: string, year: number | null) => ({ ...line(id, 'g'), year });
  const cohorts = [dated('GID_1', 2019), dated('GID_2', null), dated('GID_3', 2023), dated('GID_4', 2021)];

  it.each([
    [null, ['GID_1', 'GID_2', 'GID_3', 'GID_4']],
    [2021, ['GID_3', 'GID_4']],
    // A line without a year is of unknown age: any bound leaves it out.
    [1900, ['GID_1', 'GID_3', 'GID_4']],
    [2024, []],
  ] as const)('from year %j keeps %j', (fromYear, expected) => {
    expect(ids(filterLines(cohorts, { ...DEFAULT_FILTERS, fromYear }))).toEqual(expected);
  });

  it('counts as a filter to clear once set', () => {
    expect(filtersAreDefault({ ...DEFAULT_FILTERS, fromYear: 2020 })).toBe(false);
    expect(filtersAreDefault({ ...DEFAULT_FILTERS, fromYear: null })).toBe(true);
  });

  it.each([
    [{ column: 'year', descending: true }, ['GID_3', 'GID_4', 'GID_1', 'GID_2']],
    [{ column: 'year', descending: false }, ['GID_1', 'GID_4', 'GID_3', 'GID_2']],
  ] as const)('sorts by %j with the lines without a year last', (sort, expected) => {
    expect(ids(sortLines(cohorts, sort))).toEqual(expected);
  });

  it('starts the year column newest first, as a breeder looks for the last cohorts', () => {
    expect(nextSort({ column: 'id', descending: false }, 'year')).toEqual({
      column: 'year',
      descending: true,
    });
  });
});
