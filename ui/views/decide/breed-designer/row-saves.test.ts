// How the workspace's candidates mark a ranking's rows: a pair held is known, a candidate gone frees its row,
// and a save under way is left to finish.
import { describe, expect, it } from 'vitest';
import type { Candidate } from '@/services/candidate-types';
import { candidatesByPair, pairKey, recognisedState, type SaveState } from './row-saves';

const held = (id: string, parentA = 'A', parentB = 'B'): Candidate => ({
  id,
  name: id,
  parentA,
  parentB,
  notes: '',
  source: 'manual',
  reviewStatus: 'draft',
  tags: [],
  createdAt: '',
  updatedAt: '',
});

describe('a row as the workspace stands', () => {
  it.each<[string, SaveState, Candidate[], SaveState]>([
    [
      'an unsaved row whose pair is held links to its latest candidate',
      { kind: 'idle' },
      [held('n'), held('o')],
      { kind: 'exists', candidateId: 'n' },
    ],
    ['an unsaved row of a pair not held stays unsaved', { kind: 'idle' }, [], { kind: 'idle' }],
    [
      'a failed save of a pair held meanwhile becomes known',
      { kind: 'failed' },
      [held('n')],
      { kind: 'exists', candidateId: 'n' },
    ],
    [
      'a refused name stays refused when the pair is not held',
      { kind: 'conflict' },
      [],
      { kind: 'conflict' },
    ],
    [
      'a saved row keeps its own candidate',
      { kind: 'saved', candidateId: 'o' },
      [held('n'), held('o')],
      { kind: 'saved', candidateId: 'o' },
    ],
    [
      'a saved row whose candidate was deleted links to the one left',
      { kind: 'saved', candidateId: 'x' },
      [held('n')],
      { kind: 'exists', candidateId: 'n' },
    ],
    [
      'an updated row whose pair is no longer held is unsaved',
      { kind: 'updated', candidateId: 'x' },
      [],
      { kind: 'idle' },
    ],
    ['a save under way is left alone', { kind: 'saving' }, [held('n')], { kind: 'saving' }],
    [
      'an update under way is left alone',
      { kind: 'updating', candidateId: 'x' },
      [],
      { kind: 'updating', candidateId: 'x' },
    ],
  ])('%s', (_name, state, holders, expected) => {
    expect(recognisedState(state, holders)).toEqual(expected);
  });

  it('groups candidates by unordered pair, keeping the store order within a pair', () => {
    const byPair = candidatesByPair([held('1', 'B', 'A'), held('2', 'A', 'C'), held('3', 'A', 'B')]);
    expect(byPair.get(pairKey('A', 'B'))?.map((candidate) => candidate.id)).toEqual(['1', '3']);
    expect(byPair.get(pairKey('C', 'A'))?.map((candidate) => candidate.id)).toEqual(['2']);
    expect(pairKey('A', 'B\nC')).not.toBe(pairKey('A\nB', 'C'));
  });
});
