// Messages of the decision views, kept untranslated until shown, and the one text for a refused candidate save.
import { CandidateNameConflictError } from '@/services/candidate-types';
import type { Translate } from '@/i18n/translate';

/**
 * A message kept untranslated until shown, so it follows a language switch: a catalogue text, optionally
 * followed by a failure's reason (the store's own words, or a catalogue text, or "Unknown error." for none).
 */
export interface Notice {
  text: string;
  values?: Record<string, string>;
  reason?: { message: string | null; translate?: boolean };
}

/** An error value's own message, or null when the failure carries none ("Unknown error." is shown then). */
export function failureMessage(error: unknown): string | null {
  if (error && typeof error === 'object' && 'message' in error) {
    const { message } = error as { message: unknown };
    if (typeof message === 'string' && message !== '') return message;
  }
  return null;
}

export function failureNotice(prefix: string, error: unknown): Notice {
  return { text: prefix, reason: { message: failureMessage(error) } };
}

export function noticeText(notice: Notice, t: Translate): string {
  const head = t(notice.text, notice.values);
  const { reason } = notice;
  if (!reason) return head;
  if (reason.message === null) return head + t('Unknown error.');
  return head + (reason.translate ? t(reason.message) : reason.message);
}

export function isNameConflict(error: unknown): boolean {
  return (
    error instanceof CandidateNameConflictError ||
    (error instanceof Error && error.name === 'CandidateNameConflictError')
  );
}

/** The conflict text names the name as the user typed it; any other failure keeps the store's own message. */
export function saveFailureNotice(error: unknown, name: string): Notice {
  return isNameConflict(error)
    ? { text: 'A candidate named "{name}" already exists.', values: { name } }
    : failureNotice('Could not save candidate. ', error);
}
