// Coverage captions and workspace tallies of the Overview in both interface locales.
import { describe, expect, it } from 'vitest';
import type { Candidate } from '@/services/candidate-types';
import { coverage, groupedNumber, recentActivity, workspaceCounts } from './overview-figures';

const english = (text: string, values?: Record<string, string | number>) =>
  text.replace(/\{(\w+)\}/g, (m, k: string) => (values && k in values ? String(values[k]) : m));
const indonesian = (text: string, values?: Record<string, string | number>) =>
  english(
    text === '{covered} of {total} lines · {percent}%' ? '{covered} dari {total} galur · {percent}%' : text,
    values,
  );

describe('coverage', () => {
  it.each([
    [1234, 2730, 'en-US', english, '1,234 of 2,730 lines · 45.2%'],
    [1234, 2730, 'id-ID', indonesian, '1.234 dari 2.730 galur · 45,2%'],
    [0, 0, 'en-US', english, '0 of 0 lines · 0.0%'],
    [0, 0, 'id-ID', indonesian, '0 dari 0 galur · 0,0%'],
    [19000, 19000, 'en-US', english, '19,000 of 19,000 lines · 100.0%'],
  ] as const)('%i of %i in %s reads %s', (covered, total, locale, t, caption) => {
    expect(coverage(covered, total, locale, t).caption).toBe(caption);
  });

  it('gives a zero percentage for an empty dataset and the exact ratio otherwise', () => {
    expect(coverage(0, 0, 'en-US', english).percent).toBe(0);
    expect(coverage(1, 4, 'en-US', english).percent).toBe(25);
  });

  it('shows a dash when a summary figure is missing', () => {
    expect(coverage(undefined, 10, 'en-US', english)).toEqual({ percent: 0, caption: '—' });
    expect(groupedNumber(undefined, 'en-US')).toBe('—');
    expect(groupedNumber(90123, 'id-ID')).toBe('90.123');
  });
});

function candidate(name: string, reviewStatus: string): Candidate {
  const at = '2025-01-01T00:00:00.000Z';
  return {
    id: name,
    name,
    parentA: 'A',
    parentB: 'B',
    notes: '',
    source: 'manual',
    reviewStatus,
    tags: [],
    createdAt: at,
    updatedAt: at,
  };
}

describe('workspace tallies', () => {
  it('counts drafts and candidates awaiting review; reviewed and archived count only as saved', () => {
    const list = ['draft', 'review', 'reviewed', 'archived', 'draft', 'review'].map((s, i) =>
      candidate(`c${i}`, s),
    );
    expect(workspaceCounts(list)).toEqual({ saved: 6, draft: 2, awaitingReview: 2 });
    expect(workspaceCounts([])).toEqual({ saved: 0, draft: 0, awaitingReview: 0 });
  });

  it('lists only the first four candidates of the store order', () => {
    const list = ['a', 'b', 'c', 'd', 'e', 'f'].map((n) => candidate(n, 'draft'));
    expect(recentActivity(list).map((c) => c.name)).toEqual(['a', 'b', 'c', 'd']);
  });
});
