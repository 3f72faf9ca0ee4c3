// The result rows' saving: each row saves, adds or updates its pair as a candidate, and rows whose pair the
// workspace already holds (saved in this session or any earlier one) are marked so from the start.
import type { Trait } from '@/programme/traits';
import { useModelledTraits } from '@/programme/trait-table-context';
import { useCallback, useEffect, useMemo, useRef } from 'react';
import { useTranslate } from '@/i18n/language';
import type { EngineClientApi } from '@/engine/types';
import {
  CandidateNameConflictError,
  type AnalysisSnapshot,
  type Candidate,
  type CandidateStore,
} from '@/services/candidate-types';
import { useServices } from '@/shell/services-context';
import { useViewState } from '@/shell/use-view-state';
import { failureNotice, isNameConflict, saveFailureNotice, type Notice } from '@/shell/notice';
import { rowCandidateInput, type ResultRow, type SaveAction } from './breed-designer-logic';
import { predictableTraits, withEveryTrait } from '../shared/analysis-snapshot';
import { IDLE, candidatesByPair, holdsCandidate, recognisedStates, type SaveState } from './row-saves';

/** What the rows' save actions say, for one ranking: kept in the view-state store, so "Saved" and "Conflict"
 * are still shown after leaving the view, and a save that ends while away is shown on return. */
interface RowStates {
  version: number;
  states: Readonly<Record<string, SaveState>>;
  message: Notice | null;
  /** Said after a save found the pair already saved, which the row's mark alone does not tell. */
  note: Notice | null;
  /** Said when the workspace could not be asked which pairs it holds. */
  lookup: Notice | null;
  touched: boolean;
}

const rowStatesOf = (kept: RowStates, version: number): RowStates =>
  kept.version === version
    ? kept
    : { version, states: {}, message: null, note: null, lookup: null, touched: false };

/** A new ranking (a new `version`) starts with every row at "Save" and no message. */
const NO_ROW_STATES: RowStates = {
  version: -1,
  states: {},
  message: null,
  note: null,
  lookup: null,
  touched: false,
};

/** The candidate holding the row's pair under the name that was refused, if the store can tell. */
async function holderOfPair(
  candidates: CandidateStore,
  row: ResultRow,
  failure: unknown,
): Promise<Candidate | null> {
  const held = await candidates.findByPair(row.parentA, row.parentB);
  if (failure instanceof CandidateNameConflictError && failure.existingId) {
    return held.find((candidate) => candidate.id === failure.existingId) ?? null;
  }
  return held[0] ?? null;
}

/**
 * The row's analysis with every trait the pair can be predicted for: the ranking carries figures only for the
 * weighted traits, and a saved candidate is compared on all of them later.
 */
async function wholeAnalysis(
  engine: EngineClientApi,
  row: ResultRow,
  modelled: readonly Trait[],
): Promise<AnalysisSnapshot> {
  const traits = predictableTraits(await engine.start(), row.parentA, row.parentB, modelled);
  if (traits.length === 0) return row.analysis;
  return withEveryTrait(row.analysis, await engine.predict(row.parentA, row.parentB, traits));
}

export interface RowSaves {
  states: Readonly<Record<string, SaveState>>;
  message: Notice | null;
  note: Notice | null;
  lookup: Notice | null;
  /** True once a row was saved or added from these results. */
  touched: boolean;
  /** Ids of the rows whose pair is a candidate in the workspace. */
  savedRows: ReadonlySet<string>;
  save: (row: ResultRow, action: SaveAction) => void;
  /** Saves each row whose pair is not a candidate yet, one after another; resolves with how many were saved. */
  saveMany: (rows: readonly ResultRow[]) => Promise<number>;
  update: (row: ResultRow, candidateId: string) => void;
}

export interface RowSavesOptions {
  /** Where the states are kept; each table of rows keeps its own. */
  stateKey?: string;
  /** Tags every candidate saved from these rows carries (a plan's name). */
  tags?: readonly string[];
}

const NO_TAGS: readonly string[] = [];

export function useRowSaves(
  rows: readonly ResultRow[],
  version: number,
  { stateKey = 'breed-designer/row-states', tags = NO_TAGS }: RowSavesOptions = {},
): RowSaves {
  const { t } = useTranslate();
  const { candidates, engine } = useServices();
  const modelled = useModelledTraits();
  const [kept, setKept] = useViewState<RowStates>(stateKey, () => rowStatesOf(NO_ROW_STATES, version));
  const mine = rowStatesOf(kept, version);
  const { states } = mine;
  // Guards a second click that lands before the row has re-rendered as disabled.
  const busyRows = useRef(new Set<string>());
  const statesNow = useRef(states);
  statesNow.current = states;

  /** Changes this ranking's kept states; a ranking replaced meanwhile is left alone. */
  const patch = useCallback(
    (change: Partial<RowStates>) =>
      setKept((current) => {
        const own = rowStatesOf(current, version);
        return { ...own, ...change, states: { ...own.states, ...change.states } };
      }),
    [setKept, version],
  );

  // Asks the workspace which pairs it holds whenever these results are shown. Rows whose state changed while
  // it answered are left alone: a save that ended meanwhile knows better than the answer.
  useEffect(() => {
    if (rows.length === 0) return;
    let live = true;
    const seen = statesNow.current;
    candidates.list().then(
      (all) => {
        if (!live) return;
        const byPair = candidatesByPair(all);
        setKept((current) => {
          const own = rowStatesOf(current, version);
          const untouched = rows.filter((row) => own.states[row.candidateId] === seen[row.candidateId]);
          const changed = recognisedStates(untouched, own.states, byPair);
          if (Object.keys(changed).length === 0 && own.lookup === null) return current;
          return { ...own, lookup: null, states: { ...own.states, ...changed } };
        });
      },
      (failure: unknown) => {
        if (live)
          patch({ lookup: failureNotice('Could not check which pairs are saved already. ', failure) });
      },
    );
    return () => {
      live = false;
    };
  }, [candidates, rows, version, setKept, patch]);

  /** Runs `work` for a row unless that row is already busy. */
  const exclusive = useCallback(async <T>(id: string, work: () => Promise<T>): Promise<T | undefined> => {
    if (busyRows.current.has(id)) return undefined;
    busyRows.current.add(id);
    try {
      return await work();
    } finally {
      busyRows.current.delete(id);
    }
  }, []);

  /** Whether the row was saved as a new candidate. */
  const saveRow = useCallback(
    (row: ResultRow, action: SaveAction): Promise<boolean> =>
      exclusive(row.candidateId, async () => {
        const id = row.candidateId;
        patch({ states: { [id]: { kind: 'saving' } }, message: null, note: null, touched: true });
        const input = { ...rowCandidateInput(row, action, t), tags: [...tags] };
        try {
          const created = await candidates.create({
            ...input,
            analysis: await wholeAnalysis(engine, row, modelled),
          });
          patch({ states: { [id]: { kind: 'saved', candidateId: created.id } } });
          return true;
        } catch (failure) {
          const conflict = isNameConflict(failure);
          const holder = conflict ? await holderOfPair(candidates, row, failure).catch(() => null) : null;
          if (holder !== null) {
            // Nothing new was saved: the pair is a candidate already. Link to it, say so, and offer (in the
            // menu) to update it instead.
            patch({
              states: { [id]: { kind: 'exists', candidateId: holder.id } },
              note: { text: 'This pair is already saved as "{name}".', values: { name: holder.name } },
            });
            return false;
          }
          patch({
            states: { [id]: { kind: conflict ? 'conflict' : 'failed' } },
            message: saveFailureNotice(failure, input.name),
          });
          return false;
        }
      }).then((saved) => saved === true),
    [candidates, engine, modelled, exclusive, t, tags, patch],
  );

  const save = useCallback((row: ResultRow, action: SaveAction) => void saveRow(row, action), [saveRow]);

  // One after another: the store keeps its own order, and a failure names the row it stopped at.
  const saveMany = useCallback(
    async (chosen: readonly ResultRow[]) => {
      let saved = 0;
      for (const row of chosen) {
        if (holdsCandidate(statesNow.current[row.candidateId] ?? IDLE)) continue;
        if (await saveRow(row, 'save')) saved += 1;
      }
      return saved;
    },
    [saveRow],
  );

  const update = useCallback(
    (row: ResultRow, candidateId: string) =>
      void exclusive(row.candidateId, async () => {
        const id = row.candidateId;
        patch({ states: { [id]: { kind: 'updating', candidateId } }, message: null, note: null });
        try {
          const updated = await candidates.replaceAnalysis(
            candidateId,
            await wholeAnalysis(engine, row, modelled),
          );
          patch(
            updated
              ? { states: { [id]: { kind: 'updated', candidateId } } }
              : {
                  states: { [id]: IDLE },
                  message: {
                    text: 'Could not update the candidate. ',
                    reason: { message: 'This candidate no longer exists.', translate: true },
                  },
                },
          );
        } catch (failure) {
          patch({
            states: { [id]: { kind: 'exists', candidateId } },
            message: failureNotice('Could not update the candidate. ', failure),
          });
        }
      }),
    [candidates, engine, modelled, exclusive, patch],
  );

  const savedRows = useMemo(
    () => new Set(Object.keys(states).filter((id) => 'candidateId' in states[id])),
    [states],
  );

  return {
    states,
    message: mine.message,
    note: mine.note,
    lookup: mine.lookup,
    touched: mine.touched,
    savedRows,
    save,
    saveMany,
    update,
  };
}
