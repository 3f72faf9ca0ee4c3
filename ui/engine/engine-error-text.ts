// Maps any engine-link failure to one English user text; the raw message only reaches the console.
import { modelledTraits, SAMPLE_TRAITS, type Trait } from '@/programme/traits';
import { isEngineError } from './types';

export const GENERAL_ENGINE_FAILURE_TEXT = 'The local Tandura analysis service could not be loaded.';

const PARENT_NOT_FOUND = 'Parent not found in Tandura data.';
const PARENT_NOT_ELIGIBLE = 'Parent is not eligible for analysis of the selected traits.';
const SAMPLE_TRAIT_INVALID = 'Select GY, DTF, NO, or LB.';

export const ENGINE_ERROR_TEXTS: Readonly<Record<string, string>> = {
  PARENT_UNKNOWN: PARENT_NOT_FOUND,
  UNKNOWN_PARENT: PARENT_NOT_FOUND,
  PARENT_INELIGIBLE: PARENT_NOT_ELIGIBLE,
  INELIGIBLE_PARENT: PARENT_NOT_ELIGIBLE,
  GENOTYPE_UNAVAILABLE: 'Parent genotype data is unavailable for model analysis.',
  SELF_CROSS: 'Select two different parents.',
  DTF_OBJECTIVE_REQUIRED: 'Select a flowering time priority: earlier or later flowering.',
  PARENT_MALFORMED: 'Use a valid Tandura parent ID.',
  TRAIT_INVALID: SAMPLE_TRAIT_INVALID,
  OBJECTIVE_INVALID: 'Select a supported priority direction for this trait.',
  WEIGHTS_INVALID: 'Each selected trait must have a positive numeric weight.',
  IPC_TIMEOUT: 'Local analysis timed out. Check the service or use the restart control.',
  SPREAD_UNAVAILABLE:
    'The markers cannot carry the progeny spread of a trait of this objective, so there is no usefulness to rank by. Rank by mean instead.',
};

/** A user text: a catalogue key and the values of its placeholders. */
export interface EngineFailureText {
  text: string;
  values?: Record<string, string>;
}

const sameCodes = (traits: readonly Trait[], others: readonly Trait[]) =>
  traits.length === others.length && traits.every((trait, index) => trait.code === others[index].code);

/**
 * The text for a failure, after logging the failure. A refused trait names the programme's own modelled
 * codes; the sample keeps its fixed sentence.
 */
export function engineFailureText(failure: unknown, traits: readonly Trait[]): EngineFailureText {
  console.error('Tandura diagnostic', failure);
  if (!isEngineError(failure) || !Object.hasOwn(ENGINE_ERROR_TEXTS, failure.code)) {
    return { text: GENERAL_ENGINE_FAILURE_TEXT };
  }
  // The engine names the sample's code for any trait that may be ranked either way.
  if (
    failure.code === 'DTF_OBJECTIVE_REQUIRED' &&
    !traits.some((trait) => trait.catalogued && trait.code === 'DTF')
  ) {
    return { text: 'Select a priority direction for each weighted trait that can be ranked either way.' };
  }
  if (failure.code === 'TRAIT_INVALID') {
    const modelled = modelledTraits(traits);
    if (!sameCodes(modelled, SAMPLE_TRAITS)) {
      const codes = modelled.map((trait) => trait.code).join(', ');
      return { text: 'Select one of this programme’s traits: {codes}.', values: { codes } };
    }
  }
  return { text: ENGINE_ERROR_TEXTS[failure.code] };
}

/** The English text (also the catalogue key) for a failure, after logging it; trait refusals as the sample's. */
export function engineErrorText(failure: unknown): string {
  return engineFailureText(failure, SAMPLE_TRAITS).text;
}
