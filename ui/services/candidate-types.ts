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

export interface CandidateStore {
  /** `session-memory` for the in-memory variant; views test only for that value. */
  readonly backend: string;
  list(): Promise<Candidate[]>;
  get(id: string): Promise<Candidate | null>;
  create(input: CandidateInput): Promise<Candidate>;
  update(id: string, changes: CandidateUpdate): Promise<Candidate | null>;
  remove(id: string): Promise<boolean>;
  count(): Promise<number>;
}

export class CandidateNameConflictError extends Error {
  constructor(public readonly candidateName: string) {
    super(`A candidate named "${candidateName}" already exists.`);
    this.name = 'CandidateNameConflictError';
  }
}
