// Reading a pasted list of identifiers.
import { describe, expect, it } from 'vitest';
import { lineRecord } from '@/test-support/services';
import { matchPastedIds, parsePastedIds } from './pasted-ids';

describe('pasted identifiers', () => {
  it('splits on blanks, commas, semicolons and line breaks, drops quotes and repeats in any case', () => {
    expect(parsePastedIds(' GID_1,GID_2;\n"GID_3"\tgid_1\r\n\n')).toEqual(['GID_1', 'GID_2', 'GID_3']);
  });

  it('names found lines as the dataset writes them and keeps the unknown ones apart', () => {
    const lines = [lineRecord('GID_1'), lineRecord('GID_20')];
    expect(matchPastedIds(['gid_20', 'GID_9', 'GID_1'], lines)).toEqual({
      found: ['GID_20', 'GID_1'],
      missing: ['GID_9'],
    });
  });
});
