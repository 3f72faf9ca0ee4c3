// A plan's inputs: what the fields take, the checks before asking, and the request for one pool or two.
import { describe, expect, it } from 'vitest';
import { catalogue } from '@/i18n/catalogue';
import { translate, type Translate } from '@/i18n/translate';
import type { Language } from '@/preferences/language';
import { SAMPLE_TRAITS } from '@/programme/traits';
import { initialWeights } from '../breed-designer-logic';

const INITIAL_WEIGHTS = initialWeights(SAMPLE_TRAITS);
import { parentUses } from './plan-rows';
import {
  buildPlanRequest,
  countFromInput,
  DEFAULT_PLAN_SETTINGS,
  limitFromInput,
  pairsFromText,
  planName,
  validatePlan,
  type PlanSettings,
} from './plan-settings';
import { idsFromText } from './use-crossing-plan';

describe('plan fields', () => {
  it.each([
    ['', 20],
    ['abc', 20],
    ['0', 1],
    ['7.9', 7],
    ['5000', 1000],
  ])('takes %j crosses as %d', (raw, crosses) => {
    expect(countFromInput(raw, 1, 1000, 20)).toBe(crosses);
  });

  it.each([
    ['', null],
    ['-1', 0],
    ['0.25', 0.25],
    ['3', 2],
  ])('takes %j as a kinship cap of %s', (raw, cap) => {
    expect(limitFromInput(raw, 0, 2)).toBe(cap);
  });

  it('reads pasted ids split any way, once each, and nothing as no list', () => {
    expect(idsFromText(' M1,M2;\tM1\nM3 ')).toEqual(['M1', 'M2', 'M3']);
    expect(idsFromText(' \n ')).toBeNull();
  });

  it('reads crosses typed one per line, female first, and hands back the lines that are no cross', () => {
    expect(pairsFromText('F1 × M1\n  F2 x M2 \nF3,M3\r\nF4 M4\n\nF5\nF6 × F6\nA B C')).toEqual({
      pairs: [
        ['F1', 'M1'],
        ['F2', 'M2'],
        ['F3', 'M3'],
        ['F4', 'M4'],
      ],
      unreadable: ['F5', 'F6 × F6', 'A B C'],
    });
    // An id with an x in it stays whole.
    expect(pairsFromText('Xa12 × Mx3').pairs).toEqual([['Xa12', 'Mx3']]);
  });

  it('names a plan left unnamed by its day, in the interface language', () => {
    const day = new Date('2027-01-03T08:00:00Z');
    const inLanguage =
      (language: Language): Translate =>
      (text, values) =>
        translate(catalogue, language, text, values);
    expect(planName(DEFAULT_PLAN_SETTINGS, inLanguage('english'), day)).toBe('Crossing plan 2027-01-03');
    expect(planName(DEFAULT_PLAN_SETTINGS, inLanguage('indonesian'), day)).toBe(
      'Rencana persilangan 2027-01-03',
    );
    expect(planName({ ...DEFAULT_PLAN_SETTINGS, name: '  Block A ' }, inLanguage('indonesian'))).toBe(
      'Block A',
    );
  });
});

describe('checks before a plan is asked for', () => {
  const two: PlanSettings = { ...DEFAULT_PLAN_SETTINGS, twoPools: true };
  it.each([
    ['one pool of one line', DEFAULT_PLAN_SETTINGS, ['A'], [], 'Select at least two eligible parents.'],
    ['no females', two, [], ['M'], 'Select at least one female parent.'],
    ['no males', two, ['F'], [], 'Select at least one male parent.'],
    [
      'a maximum below the minimum',
      { ...two, minUses: 3, maxUses: 2 },
      ['F'],
      ['M'],
      'The most uses of a parent cannot be below the fewest.',
    ],
    [
      'a cross to leave out that is no cross',
      { ...two, exclude: 'F × M\nF' },
      ['F'],
      ['M'],
      'Write each cross on its own line as two different line ids, such as "A × B".',
    ],
    ['two pools of one line each', two, ['F'], ['M'], null],
  ])('%s', (_, settings, pool, male, problem) => {
    expect(validatePlan(settings, { pool, male })).toBe(problem);
  });
});

describe('the plan request', () => {
  it('crosses one pool within itself with the weighted traits, leaving unset limits out', () => {
    const request = buildPlanRequest(
      { ...DEFAULT_PLAN_SETTINGS, maxUses: null, diversity: { kind: 'coancestry-weight', value: 2 } },
      { pool: ['A', 'B'], male: ['ignored'] },
      { ...INITIAL_WEIGHTS, DTF: 0.5 },
      { DTF: 'minimize' },
      'usefulness',
      SAMPLE_TRAITS,
    );
    expect(request).toEqual({
      pools: { pool: ['A', 'B'] },
      crosses: 20,
      objectives: { GY: 'maximize', DTF: 'minimize' },
      weights: { GY: 1, DTF: 0.5 },
      criterion: 'usefulness',
      minUsesPerParent: 0,
      coancestryWeight: 2,
      excludeHistorical: true,
      frontierPoints: 10,
    });
  });

  it('crosses a female pool with a male pool under every cap set', () => {
    const request = buildPlanRequest(
      {
        ...DEFAULT_PLAN_SETTINGS,
        twoPools: true,
        maxPairKinship: 0.2,
        diversity: { kind: 'coancestry-max', value: 0.05 },
        include: 'F × M',
        exclude: 'G × M\nH × M',
      },
      { pool: ['F'], male: ['M'] },
      INITIAL_WEIGHTS,
      { DTF: '' },
      'mean',
      SAMPLE_TRAITS,
    );
    expect(request).toMatchObject({
      pools: { femalePool: ['F'], malePool: ['M'] },
      maxUsesPerParent: 2,
      maxPairKinship: 0.2,
      coancestryMax: 0.05,
      include: [['F', 'M']],
      exclude: [
        ['G', 'M'],
        ['H', 'M'],
      ],
    });
    expect(request).not.toHaveProperty('coancestryWeight');
  });
});

describe('parent uses', () => {
  it('counts each parent as female and as male, most used first', () => {
    const cross = (parent_a: string, parent_b: string) => ({
      parent_a,
      parent_b,
      score: 0,
      predictions: {},
      pair_kinship: 0,
      included: false,
    });
    expect(parentUses([cross('B', 'M'), cross('A', 'M'), cross('M', 'C')])).toEqual([
      { lineId: 'M', asFemale: 1, asMale: 2, total: 3 },
      { lineId: 'A', asFemale: 1, asMale: 0, total: 1 },
      { lineId: 'B', asFemale: 1, asMale: 0, total: 1 },
      { lineId: 'C', asFemale: 0, asMale: 1, total: 1 },
    ]);
  });
});
