// Maps any engine-link failure to one English user text; the raw message only reaches the console.
import { isEngineError } from './types';

export const GENERAL_ENGINE_FAILURE_TEXT = 'The local Tandura analysis service could not be loaded.';

const PARENT_NOT_FOUND = 'Parent not found in Tandura data.';
const PARENT_NOT_ELIGIBLE = 'Parent is not eligible for analysis of the selected traits.';

export const ENGINE_ERROR_TEXTS: Readonly<Record<string, string>> = {
  PARENT_UNKNOWN: PARENT_NOT_FOUND,
  UNKNOWN_PARENT: PARENT_NOT_FOUND,
  PARENT_INELIGIBLE: PARENT_NOT_ELIGIBLE,
  INELIGIBLE_PARENT: PARENT_NOT_ELIGIBLE,
  GENOTYPE_UNAVAILABLE: 'Parent genotype data is unavailable for model analysis.',
  SELF_CROSS: 'Select two different parents.',
  DTF_OBJECTIVE_REQUIRED: 'Select a flowering time priority: earlier or later flowering.',
  PARENT_MALFORMED: 'Use a valid Tandura parent ID.',
  TRAIT_INVALID: 'Select GY, DTF, NO, or LB.',
  OBJECTIVE_INVALID: 'Select a supported priority direction for this trait.',
  WEIGHTS_INVALID: 'Each selected trait must have a positive numeric weight.',
  IPC_TIMEOUT: 'Local analysis timed out. Check the service or use the restart control.',
  SPREAD_UNAVAILABLE:
    'The markers cannot carry the progeny spread of a trait of this objective, so there is no usefulness to rank by. Rank by mean instead.',
};

/** Returns the English text (also the catalogue key) for a failure, after logging the failure. */
export function engineErrorText(failure: unknown): string {
  console.error('Tandura diagnostic', failure);
  if (isEngineError(failure) && Object.hasOwn(ENGINE_ERROR_TEXTS, failure.code)) {
    return ENGINE_ERROR_TEXTS[failure.code];
  }
  return GENERAL_ENGINE_FAILURE_TEXT;
}
