// Failure texts: the store's own words after a prefix, "Unknown error." without any, and the name conflict.
import { describe, expect, it } from 'vitest';
import { CandidateNameConflictError } from '@/services/candidate-types';
import { failureNotice, noticeText, saveFailureNotice } from './notice';

const t = (text: string, values?: Record<string, string | number>) =>
  `[${text}]`.replace('{name}', String(values?.name));

describe('failure texts', () => {
  it.each([
    [new Error('disk full'), '[Could not update status. ]disk full'],
    [{ message: 'constraint failed' }, '[Could not update status. ]constraint failed'],
    [new Error(''), '[Could not update status. ][Unknown error.]'],
    ['plain text', '[Could not update status. ][Unknown error.]'],
    [undefined, '[Could not update status. ][Unknown error.]'],
  ])('shows %j after the prefix', (error, expected) => {
    expect(noticeText(failureNotice('Could not update status. ', error), t)).toBe(expected);
  });

  it.each([
    [new CandidateNameConflictError('a × b'), '[A candidate named "A × B" already exists.]'],
    [new Error('disk full'), '[Could not save candidate. ]disk full'],
  ])('names the name as typed for a conflict, else keeps the store message (%s)', (error, expected) => {
    expect(noticeText(saveFailureNotice(error, 'A × B'), t)).toBe(expected);
  });
});
