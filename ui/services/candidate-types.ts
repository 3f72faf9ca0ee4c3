// Saved candidate crosses and the frozen engine answer that justified each one.

export type ReviewStatus = 'draft' | 'review' | 'reviewed' | 'archived';
export type CandidateSource = 'manual' | 'cross-lab' | 'breed-designer';
export const REVIEW_STATUSES: readonly ReviewStatus[] = ['draft', 'review', 'reviewed', 'archived'];

export interface PredictionEntry {
  value: number;
  units: string;
  [member: string]: unknown;
}

export interface AnalysisSnapshot {
  bundleVersion: string;
  predictions: Record<string, PredictionEntry>;
  objectives?: Record<string, 'maximize' | 'minimize'>;
  weights?: Record<string, number>;
  applicationScore?: number;
  isHistoricalPair: boolean;
}

export interface Candidate {
  id: string;
  name: string;
  parentA: string;
  parentB: string;
  notes: string;
  source: CandidateSource | string;
  reviewStatus: ReviewStatus | string;
  tags: string[];
  createdAt: string;
  updatedAt: string;
  analysis?: AnalysisSnapshot;
}

export interface CandidateInput {
  name: string;
  parentA: string;
  parentB: string;
  notes?: string;
  source?: CandidateSource;
  reviewStatus?: ReviewStatus;
  tags?: string[];
  analysis?: AnalysisSnapshot;
}

export interface CandidateUpdate {
  name?: string;
  notes?: string;
  reviewStatus?: ReviewStatus;
  tags?: string[];
}

/** What the review history records: a candidate's creation and each change of its status, notes, tags or analysis. */
export type CandidateEventKind = 'created' | 'status' | 'notes' | 'tags' | 'analysis';

export interface CandidateEvent {
  candidateId: string;
  kind: CandidateEventKind | string;
  /** The value before the change (status, notes, or tags as JSON text); null where it does not apply. */
  from: string | null;
  /** The value after it; for `created`, the status the candidate started with (null when not recorded). */
  to: string | null;
  /** ISO 8601 UTC, the candidate's own `updatedAt` (or `createdAt`) at that change. */
  at: string;
}

export interface CandidateStore {
  /** `session-memory` for the in-memory variant; views test only for that value. */
  readonly backend: string;
  list(): Promise<Candidate[]>;
  get(id: string): Promise<Candidate | null>;
  create(input: CandidateInput): Promise<Candidate>;
  update(id: string, changes: CandidateUpdate): Promise<Candidate | null>;
  remove(id: string): Promise<boolean>;
  count(): Promise<number>;
  /** Candidates of this pair of parents, in either order, most recently changed first. */
  findByPair(parentA: string, parentB: string): Promise<Candidate[]>;
  /** Replaces the saved analysis (estimates, score, snapshot); name, notes, tags and status stay. */
  replaceAnalysis(id: string, analysis: AnalysisSnapshot): Promise<Candidate | null>;
  /** The review history, oldest first: of one candidate, or of every candidate when no id is given. */
  events(candidateId?: string): Promise<CandidateEvent[]>;
}

export class CandidateNameConflictError extends Error {
  constructor(
    public readonly candidateName: string,
    /** The candidate that holds the name, when the store knows it. */
    public readonly existingId?: string,
  ) {
    super(`A candidate named "${candidateName}" already exists.`);
    this.name = 'CandidateNameConflictError';
  }
}
