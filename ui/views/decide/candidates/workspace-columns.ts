// The workspace list's figure columns kept per programme across restarts, and the check of what is read back.
import type { KeptInput } from '@/shell/use-kept-per-programme';
import { INITIAL_COLUMNS, LIST_COLUMNS, type ListColumn } from './workspace-logic';

/** The chosen columns in the list's own order; anything not a column the list offers is dropped. */
export function parseWorkspaceColumns(stored: unknown): readonly ListColumn[] {
  if (!Array.isArray(stored)) return INITIAL_COLUMNS;
  return LIST_COLUMNS.filter((column) => stored.includes(column));
}

export const KEPT_WORKSPACE_COLUMNS: KeptInput<readonly ListColumn[]> = {
  storageKey: (programmeId) => `tandura-workspace-columns/${programmeId}`,
  parse: parseWorkspaceColumns,
  loadedKey: 'candidates/columns-owner',
};
