// The workspace list's figure columns kept per programme across restarts, and the check of what is read back.
import type { Trait } from '@/programme/traits';
import type { KeptInput } from '@/shell/use-kept-per-programme';
import { initialColumns, type ListColumn } from './workspace-logic';

/** What a trait code may look like; anything else read back is no column. */
const CODE = /^[A-Za-z][A-Za-z0-9_]{0,15}$/;

/**
 * The chosen columns, each once: the score and the programme's traits in the programme's order, then any other
 * code (a trait only saved candidates hold) as stored; anything that is no column is dropped.
 */
export function parseWorkspaceColumns(stored: unknown, traits: readonly Trait[]): readonly ListColumn[] {
  if (!Array.isArray(stored)) return initialColumns(traits);
  const chosen = [
    ...new Set(
      stored.filter(
        (column): column is string => typeof column === 'string' && (column === 'score' || CODE.test(column)),
      ),
    ),
  ];
  const own = ['score', ...traits.map((trait) => trait.code)];
  return [
    ...own.filter((column) => chosen.includes(column)),
    ...chosen.filter((column) => !own.includes(column)),
  ];
}

export function keptWorkspaceColumns(traits: readonly Trait[]): KeptInput<readonly ListColumn[]> {
  return {
    storageKey: (programmeId) => `tandura-workspace-columns/${programmeId}`,
    parse: (stored) => parseWorkspaceColumns(stored, traits),
    loadedKey: 'candidates/columns-owner',
  };
}
