// Every note kept on a parent pair, whichever screen it was written on: the research notes added in Cross Lab
// and the notes typed into a saved candidate of the same pair.
import type { Candidate, CandidateStore } from './candidate-types';
import type { ResearchNote, ResearchNoteStore } from './research-notes';

export type PairNote =
  | { kind: 'research'; key: string; text: string; at: string }
  | { kind: 'candidate'; key: string; text: string; at: string; candidateId: string; candidateName: string };

export interface PairNoteStores {
  notes: Pick<ResearchNoteStore, 'forPair'>;
  candidates: Pick<CandidateStore, 'findByPair'>;
}

export function researchPairNote(note: ResearchNote): PairNote {
  return { kind: 'research', key: `note-${note.id}`, text: note.text, at: note.createdAt };
}

/** A candidate's own note as a note on its pair; null when it has none. */
export function candidatePairNote(candidate: Candidate): PairNote | null {
  const text = candidate.notes.trim();
  if (!text) return null;
  return {
    kind: 'candidate',
    key: `candidate-${candidate.id}`,
    text,
    at: candidate.updatedAt,
    candidateId: candidate.id,
    candidateName: candidate.name,
  };
}

/** Newest first; ties keep research notes before candidates' notes. */
export function newestFirst(notes: PairNote[]): PairNote[] {
  return notes
    .map((note, at) => ({ note, at }))
    .sort((x, y) => (x.note.at < y.note.at ? 1 : x.note.at > y.note.at ? -1 : x.at - y.at))
    .map(({ note }) => note);
}

/**
 * The pair's notes in either order of its ids, newest first. `exceptCandidate` leaves out the note of the
 * candidate a screen already shows as its own.
 */
export async function loadPairNotes(
  stores: PairNoteStores,
  parentA: string,
  parentB: string,
  exceptCandidate?: string,
): Promise<PairNote[]> {
  const [research, candidates] = await Promise.all([
    stores.notes.forPair(parentA, parentB),
    stores.candidates.findByPair(parentA, parentB),
  ]);
  const fromCandidates = candidates
    .filter((candidate) => candidate.id !== exceptCandidate)
    .map(candidatePairNote)
    .filter((note): note is PairNote => note !== null);
  return newestFirst([...research.map(researchPairNote), ...fromCandidates]);
}
