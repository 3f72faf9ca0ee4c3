// The progeny setting read from the model's metadata, and its wording.
import { describe, expect, it } from 'vitest';
import { progenySetting, progenyText } from './progeny-setting';
import type { EngineMetadata } from './types';

const metadata = (progeny: unknown) => ({ progeny }) as unknown as EngineMetadata;

describe('progenySetting', () => {
  it.each([
    ['absent, as the sample has it', undefined, { type: 'ril', generation: 'inf' }],
    ['recombinant inbred lines at F4', { type: 'ril', generation: '4' }, { type: 'ril', generation: '4' }],
    ['doubled haploids', { type: 'dh' }, { type: 'dh', generation: 'inf' }],
    ['an unknown generation', { type: 'ril', generation: '3' }, { type: 'ril', generation: 'inf' }],
    ['not an object', 'ril', { type: 'ril', generation: 'inf' }],
  ])('reads %s', (_case, progeny, want) => {
    expect(progenySetting(metadata(progeny))).toEqual(want);
  });

  it('names each setting', () => {
    expect(progenyText({ type: 'ril', generation: 'inf' }).text).toBe(
      'Recombinant inbred lines, selected at F∞',
    );
    expect(progenyText({ type: 'ril', generation: '6' })).toEqual({
      text: 'Recombinant inbred lines, plants selected at F{generation}',
      params: { generation: '6' },
    });
    expect(progenyText({ type: 'dh', generation: 'inf' }).text).toBe('Doubled haploids of the F1');
  });
});
