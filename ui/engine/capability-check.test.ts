// The capability check on engine metadata.
import { describe, expect, it } from 'vitest';
import { checkEngineMetadata } from './capability-check';

const trait = (units: string, ranking_directions: unknown, extra: Record<string, unknown> = {}) => ({
  prediction_enabled: true,
  ranking_enabled: true,
  units,
  ranking_directions,
  ...extra,
});

function metadata(changes: { top?: Record<string, unknown>; traits?: Record<string, unknown> } = {}) {
  return {
    bundle_version: 'final-v1',
    artifact_version: '2.0.0',
    ...changes.top,
    traits: {
      GY: trait('kg/ha', ['maximize']),
      DTF: trait('days', ['maximize', 'minimize']),
      NO: trait('modified SES IRRI rating points', ['minimize']),
      LB: trait('SES IRRI rating points', ['minimize']),
      ...changes.traits,
    },
  };
}

describe('checkEngineMetadata', () => {
  it.each([
    ['the shipped bundle', metadata(), null],
    [
      'GY ranking in both directions',
      metadata({ traits: { GY: trait('kg/ha', ['maximize', 'minimize']) } }),
      null,
    ],
    ['a further trait and further members', metadata({ top: { extra: 1 }, traits: { XX: {} } }), null],
    ['another bundle version', metadata({ top: { bundle_version: 'final-v2' } }), 'Unsupported metadata'],
    ['another artefact version', metadata({ top: { artifact_version: '2.0' } }), 'Unsupported metadata'],
    ['no metadata at all', null, 'Unsupported metadata'],
    [
      'DTF ranking only towards earlier',
      metadata({ traits: { DTF: trait('days', ['minimize']) } }),
      'Invalid DTF capabilities',
    ],
    [
      'NO measured in the leaf blast unit',
      metadata({ traits: { NO: trait('SES IRRI rating points', ['minimize']) } }),
      'Invalid NO capabilities',
    ],
    [
      'LB prediction switched off',
      metadata({
        traits: { LB: trait('SES IRRI rating points', ['minimize'], { prediction_enabled: false }) },
      }),
      'Invalid LB capabilities',
    ],
    [
      'GY ranking switched off',
      metadata({ traits: { GY: trait('kg/ha', ['maximize'], { ranking_enabled: 'yes' }) } }),
      'Invalid GY capabilities',
    ],
    [
      'GY directions not a list',
      metadata({ traits: { GY: trait('kg/ha', 'maximize') } }),
      'Invalid GY capabilities',
    ],
    ['a missing LB entry', metadata({ traits: { LB: undefined } }), 'Invalid LB capabilities'],
    [
      'two broken traits, reported in trait order',
      metadata({ traits: { LB: null, DTF: null } }),
      'Invalid DTF capabilities',
    ],
  ])('judges %s', (_case, value, message) => {
    if (message === null) {
      expect(() => checkEngineMetadata(value)).not.toThrow();
    } else {
      expect(() => checkEngineMetadata(value)).toThrow(
        expect.objectContaining({ name: 'EngineError', code: 'BUNDLE_INCOMPATIBLE', message }),
      );
    }
  });
});
