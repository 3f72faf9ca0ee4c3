// A crossing plan's kept settings read back: what holds up is kept, anything else takes its default.
import { describe, expect, it } from 'vitest';
import { parsePlanSettings } from './kept-plan-settings';
import { DEFAULT_PLAN_SETTINGS, type PlanSettings } from './plan-settings';

const KEPT: PlanSettings = {
  name: 'Block A',
  crosses: 40,
  minUses: 1,
  maxUses: null,
  maxPairKinship: 0.3,
  diversity: { kind: 'coancestry-weight', value: 4 },
  twoPools: true,
  include: 'F × M',
  exclude: '',
};

describe('kept plan settings', () => {
  it('reads back what was kept', () => {
    expect(parsePlanSettings(JSON.parse(JSON.stringify(KEPT)))).toEqual(KEPT);
  });

  it.each([
    ['nothing kept', null, {}],
    ['a count that is no whole number', { crosses: 2.5 }, { crosses: 20 }],
    ['more crosses than a plan takes', { crosses: 5000 }, { crosses: 20 }],
    ['a fractional most uses', { maxUses: 1.5 }, { maxUses: 2 }],
    ['a kinship cap out of range', { maxPairKinship: -1 }, { maxPairKinship: null }],
    [
      'an unknown diversity target',
      { diversity: { kind: 'entropy', value: 1 } },
      { diversity: { kind: 'none' } },
    ],
    [
      'a coancestry above one',
      { diversity: { kind: 'coancestry-max', value: 3 } },
      { diversity: { kind: 'none' } },
    ],
    ['a switch that is no boolean', { twoPools: 'yes' }, { twoPools: false }],
  ])('takes the default for %s', (_, stored, expected) => {
    expect(parsePlanSettings(stored)).toEqual({ ...DEFAULT_PLAN_SETTINGS, ...expected });
  });
});
