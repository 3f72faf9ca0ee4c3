// The capability check on engine metadata.
import { describe, expect, it } from 'vitest';
import { engineMetadataWithTable, OTHER_TRAIT_TABLE } from '@/test-support/fake-engine';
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

describe('checkEngineMetadata on a programme of its own traits', () => {
  const [ph, chalk, hr] = OTHER_TRAIT_TABLE;
  const withTable = (table: unknown, traits?: Record<string, unknown>) => ({
    ...engineMetadataWithTable(),
    trait_table: table,
    ...(traits ? { traits } : {}),
  });
  const capabilities = engineMetadataWithTable().traits;

  it.each([
    ['PH, CHALK and HR without a model, and no GY, DTF, NO or LB', withTable(OTHER_TRAIT_TABLE), null],
    ['a table of one trait', withTable([ph], { PH: capabilities.PH }), null],
    [
      'HR listed with its own capabilities although not modelled',
      withTable(OTHER_TRAIT_TABLE, { ...capabilities, HR: {} }),
      null,
    ],
    ['no trait with a model', withTable([{ ...ph, modelled: false }, hr]), 'No modelled trait'],
    ['an empty table', withTable([]), 'Invalid trait table'],
    ['a table that is not a list', withTable({ PH: ph }), 'Invalid trait table'],
    ['a code twice', withTable([ph, ph]), 'Invalid trait table'],
    ['a rating without its scale', withTable([ph, { ...chalk, scale: undefined }]), 'Invalid trait table'],
    [
      'a rating scale upside down',
      withTable([{ ...chalk, scale: { min: 9, max: 1 } }]),
      'Invalid trait table',
    ],
    ['an unknown direction', withTable([{ ...ph, directions: ['up'] }]), 'Invalid trait table'],
    ['decimals out of range', withTable([{ ...ph, decimals: 7 }]), 'Invalid trait table'],
    [
      'a modelled trait without capabilities',
      withTable(OTHER_TRAIT_TABLE, { PH: capabilities.PH }),
      'Invalid CHALK capabilities',
    ],
    [
      'PH capabilities ranking one way only',
      withTable(OTHER_TRAIT_TABLE, {
        ...capabilities,
        PH: { ...capabilities.PH, ranking_directions: ['minimize'] },
      }),
      'Invalid PH capabilities',
    ],
    [
      'CHALK capabilities in another unit',
      withTable(OTHER_TRAIT_TABLE, { ...capabilities, CHALK: { ...capabilities.CHALK, units: 'score' } }),
      'Invalid CHALK capabilities',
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
