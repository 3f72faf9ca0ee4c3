// What each result row's saving came to, and how the workspace's saved candidates mark the rows of a ranking.
import type { Candidate } from '@/services/candidate-types';
import type { ResultRow } from './breed-designer-logic';

/**
 * A row's saving. `saved`, `updated` and `exists` name the candidate that holds the pair, which the row links
 * to: saved from this row, updated with this row's analysis, or saved before (in any session) and left as it
 * was. `failed` and `conflict` saved nothing.
 */
export type SaveState =
  | { kind: 'idle' | 'saving' | 'conflict' | 'failed' }
  | { kind: 'saved' | 'exists' | 'updating' | 'updated'; candidateId: string };

export const IDLE: SaveState = { kind: 'idle' };

/** True when the state stands for a candidate of the row's pair in the workspace. */
export function holdsCandidate(state: SaveState): state is Extract<SaveState, { candidateId: string }> {
  return state.kind === 'saved' || state.kind === 'exists' || state.kind === 'updated';
}

/** One key per unordered pair: a pair saved as B × A is the pair A × B. */
export function pairKey(parentA: string, parentB: string): string {
  return JSON.stringify(parentA < parentB ? [parentA, parentB] : [parentB, parentA]);
}

/** The workspace's candidates by pair, each pair's in the store's order (most recently changed first). */
export function candidatesByPair(
  candidates: readonly Candidate[],
): ReadonlyMap<string, readonly Candidate[]> {
  const byPair = new Map<string, Candidate[]>();
  for (const candidate of candidates) {
    const key = pairKey(candidate.parentA, candidate.parentB);
    const list = byPair.get(key);
    if (list) list.push(candidate);
    else byPair.set(key, [candidate]);
  }
  return byPair;
}

/**
 * A row's state as the workspace now stands: a pair saved before is `exists` (linking to its most recent
 * candidate), a row whose candidate is gone from the workspace is `idle` again, and a save or update under
 * way is left to finish.
 */
export function recognisedState(state: SaveState, holders: readonly Candidate[]): SaveState {
  if (state.kind === 'saving' || state.kind === 'updating') return state;
  if (holdsCandidate(state) && holders.some((candidate) => candidate.id === state.candidateId)) return state;
  if (holders.length > 0) return { kind: 'exists', candidateId: holders[0].id };
  return holdsCandidate(state) ? IDLE : state;
}

/** The states of `rows` that the workspace changes, by row id. */
export function recognisedStates(
  rows: readonly ResultRow[],
  states: Readonly<Record<string, SaveState>>,
  byPair: ReadonlyMap<string, readonly Candidate[]>,
): Record<string, SaveState> {
  const changed: Record<string, SaveState> = {};
  for (const row of rows) {
    const current = states[row.candidateId] ?? IDLE;
    const next = recognisedState(current, byPair.get(pairKey(row.parentA, row.parentB)) ?? []);
    if (next !== current) changed[row.candidateId] = next;
  }
  return changed;
}
