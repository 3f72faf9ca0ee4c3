// The `breeding_values` request as written and its answer as checked.
import { describe, expect, it } from 'vitest';
import { parseBreedingValues } from './breeding-values';
import { encodeRequest } from './protocol';
import { EngineError } from './types';

describe('breeding values', () => {
  it('asks for the listed lines and, when named, the traits', () => {
    expect(JSON.parse(encodeRequest('r1', { operation: 'breeding_values', line_ids: ['L1', 'L2'] }))).toEqual(
      {
        protocol_version: '1.0.0',
        request_id: 'r1',
        operation: 'breeding_values',
        line_ids: ['L1', 'L2'],
      },
    );
    const named = JSON.parse(
      encodeRequest('r2', { operation: 'breeding_values', line_ids: ['L1'], traits: ['PH'] }),
    );
    expect(named.traits).toEqual(['PH']);
  });

  it('reads each line’s values by id, a line without one as null', () => {
    const values = parseBreedingValues(
      {
        breeding_values: [
          { line_id: 'L1', values: { GY: 8512.5, LB: null } },
          { line_id: 'L2', values: { GY: null, LB: 3.25 } },
        ],
      },
      ['L1', ' L2 '],
      ['GY', 'LB'],
    );
    expect(values.get('L1')).toEqual({ GY: 8512.5, LB: null });
    expect(values.get('L2')?.LB).toBe(3.25);
  });

  it.each([
    ['no list', {}],
    ['a row short', { breeding_values: [{ line_id: 'L1', values: { GY: 1 } }] }],
    [
      'rows out of order',
      {
        breeding_values: [
          { line_id: 'L2', values: { GY: 1 } },
          { line_id: 'L1', values: { GY: 1 } },
        ],
      },
    ],
    [
      'a value as text',
      {
        breeding_values: [
          { line_id: 'L1', values: { GY: '1' } },
          { line_id: 'L2', values: { GY: 1 } },
        ],
      },
    ],
    [
      'a trait asked for but missing',
      {
        breeding_values: [
          { line_id: 'L1', values: {} },
          { line_id: 'L2', values: { GY: 1 } },
        ],
      },
    ],
  ])('refuses an answer with %s', (_case, result) => {
    expect(() => parseBreedingValues(result, ['L1', 'L2'], ['GY'])).toThrow(EngineError);
  });
});
