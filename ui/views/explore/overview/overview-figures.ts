// Overview figures: grouped counts, coverage captions and the workspace tallies, in the interface locale.
import { formatCount, formatPercent } from '@/i18n/format';
import type { NumberLocale, Translate } from '@/i18n/translate';
import type { Candidate } from '@/services/candidate-types';

export const COVERAGE_CAPTION = '{covered} of {total} lines · {percent}%';
export const RECENT_ACTIVITY_COUNT = 4;

function isCount(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

/** A grouped figure, or "—" when the dataset summary lacks it. */
export function groupedNumber(value: unknown, locale: NumberLocale): string {
  return formatCount(value, locale);
}

export interface Coverage {
  percent: number;
  caption: string;
}

export function coverage(covered: unknown, total: unknown, locale: NumberLocale, t: Translate): Coverage {
  if (!isCount(covered) || !isCount(total)) return { percent: 0, caption: '—' };
  const percent = total === 0 ? 0 : (covered / total) * 100;
  return {
    percent,
    caption: t(COVERAGE_CAPTION, {
      covered: groupedNumber(covered, locale),
      total: groupedNumber(total, locale),
      percent: formatPercent(percent, locale),
    }),
  };
}

export interface WorkspaceCounts {
  saved: number;
  draft: number;
  awaitingReview: number;
}

export function workspaceCounts(candidates: readonly Candidate[]): WorkspaceCounts {
  let draft = 0;
  let awaitingReview = 0;
  for (const candidate of candidates) {
    if (candidate.reviewStatus === 'draft') draft++;
    else if (candidate.reviewStatus === 'review') awaitingReview++;
  }
  return { saved: candidates.length, draft, awaitingReview };
}

/** The store already lists the most recently updated first. */
export function recentActivity(candidates: readonly Candidate[]): Candidate[] {
  return candidates.slice(0, RECENT_ACTIVITY_COUNT);
}
