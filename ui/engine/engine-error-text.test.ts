// The user texts for engine-link failures.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { SAMPLE_TRAITS, traitsFromTable } from '@/programme/traits';
import { OTHER_TRAIT_TABLE } from '@/test-support/fake-engine';
import { engineErrorText, engineFailureText } from './engine-error-text';
import { EngineError } from './types';

const GENERAL = 'The local Tandura analysis service could not be loaded.';

afterEach(() => vi.restoreAllMocks());

describe('engineErrorText', () => {
  it.each([
    [new EngineError('UNKNOWN_PARENT', 'no such line X'), 'Parent not found in Tandura data.'],
    [new EngineError('PARENT_UNKNOWN', 'x'), 'Parent not found in Tandura data.'],
    [
      new EngineError('INELIGIBLE_PARENT', 'x'),
      'Parent is not eligible for analysis of the selected traits.',
    ],
    [new EngineError('GENOTYPE_UNAVAILABLE', 'x'), 'Parent genotype data is unavailable for model analysis.'],
    [new EngineError('SELF_CROSS', 'x'), 'Select two different parents.'],
    [
      new EngineError('DTF_OBJECTIVE_REQUIRED', 'x'),
      'Select a flowering time priority: earlier or later flowering.',
    ],
    [new EngineError('PARENT_MALFORMED', 'x'), 'Use a valid Tandura parent ID.'],
    [new EngineError('TRAIT_INVALID', 'x'), 'Select GY, DTF, NO, or LB.'],
    [new EngineError('OBJECTIVE_INVALID', 'x'), 'Select a supported priority direction for this trait.'],
    [new EngineError('WEIGHTS_INVALID', 'x'), 'Each selected trait must have a positive numeric weight.'],
    [
      new EngineError('IPC_TIMEOUT', 'Sidecar response timeout; inspect process before retry'),
      'Local analysis timed out. Check the service or use the restart control.',
    ],
    [new EngineError('BUNDLE_INCOMPATIBLE', 'Unsupported metadata'), GENERAL],
    [new EngineError('PROCESS_UNAVAILABLE', 'Explicit restart required'), GENERAL],
    [new EngineError('toString', 'x'), GENERAL],
    [new Error('SELF_CROSS'), GENERAL],
    [
      Object.assign(new Error('from an earlier load'), { name: 'EngineError', code: 'SELF_CROSS' }),
      'Select two different parents.',
    ],
    ['a plain string', GENERAL],
    [undefined, GENERAL],
  ])('maps %o to its text and logs it', (failure, text) => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(engineErrorText(failure)).toBe(text);
    expect(log).toHaveBeenCalledWith('Tandura diagnostic', failure);
  });
});

describe('engineFailureText', () => {
  it.each([
    ['the sample', SAMPLE_TRAITS, { text: 'Select GY, DTF, NO, or LB.' }],
    [
      'a programme of its own traits, naming only the modelled ones',
      traitsFromTable(OTHER_TRAIT_TABLE),
      { text: 'Select one of this programme’s traits: {codes}.', values: { codes: 'PH, CHALK' } },
    ],
  ])('names the traits of %s when one is refused', (_case, traits, expected) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(engineFailureText(new EngineError('TRAIT_INVALID', 'HR is not modelled'), traits)).toEqual(
      expected,
    );
    expect(engineFailureText(new EngineError('SELF_CROSS', 'x'), traits)).toEqual({
      text: 'Select two different parents.',
    });
  });

  it.each([
    [
      'the sample, whose DTF it is',
      SAMPLE_TRAITS,
      'Select a flowering time priority: earlier or later flowering.',
    ],
    [
      'a programme whose PH may go either way',
      traitsFromTable(OTHER_TRAIT_TABLE),
      'Select a priority direction for each weighted trait that can be ranked either way.',
    ],
  ])('asks for a missing direction of %s', (_case, traits, text) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(engineFailureText(new EngineError('DTF_OBJECTIVE_REQUIRED', 'x'), traits)).toEqual({ text });
  });
});
