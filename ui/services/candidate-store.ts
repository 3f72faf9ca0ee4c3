// (stub until the services land) The page's one CandidateStore.
import type { CandidateStore } from './candidate-types';

export function getCandidateStore(): CandidateStore {
  throw new Error('not built yet');
}
