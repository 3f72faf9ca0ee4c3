// Turns a failed CandidateStore create into the one text a decision view shows for it.
import { CandidateNameConflictError } from '@/services/candidate-types';

type Translate = (text: string, values?: Record<string, string | number>) => string;

export function isNameConflict(error: unknown): boolean {
  return (
    error instanceof CandidateNameConflictError ||
    (error instanceof Error && error.name === 'CandidateNameConflictError')
  );
}

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  return String(error);
}

/** The conflict text names the name as the user gave it; any other failure keeps the store's own message. */
export function saveFailureText(error: unknown, name: string, t: Translate): string {
  if (isNameConflict(error)) return t('A candidate named "{name}" already exists.', { name });
  return t('Could not save candidate. ') + messageOf(error);
}
