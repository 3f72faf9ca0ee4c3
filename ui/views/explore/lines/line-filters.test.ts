// Filtering, paging, selection lookup and trait formatting of the Line Explorer.
import { describe, expect, it } from 'vitest';
import type { LineRecord } from '@/services/reference-types';
import {
  DEFAULT_FILTERS,
  emptyStateQueryLabel,
  filterLines,
  filtersAreDefault,
  formatTraitValue,
  pageInfo,
  selectedLine,
  traitValue,
} from './line-filters';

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

  it.each([
    ['GY', 5230.5, (5230.5).toLocaleString()],
    ['GY', 5230, (5230).toLocaleString()],
    ['DTF', 97.25, '97.25'],
    ['NO', 3, '3.0'],
    ['LB', 4.46, '4.5'],
    ['LB', null, '—'],
  ] as const)('%s %s is shown as %s', (trait, value, expected) => {
    expect(formatTraitValue(trait, value)).toBe(expected);
  });

  it('treats a missing estimate and a null value alike', () => {
    const withNull = line('A', '', [{ trait: 'GY', value: null, unit: 'kg/ha', observationCount: 0 }]);
    expect(traitValue(withNull, 'GY')).toBeNull();
    expect(traitValue(withNull, 'NO')).toBeNull();
    const withValue = line('B', '', [{ trait: 'NO', value: 2, unit: 'x', observationCount: 1 }]);
    expect(traitValue(withValue, 'NO')).toBe(2);
  });
});
