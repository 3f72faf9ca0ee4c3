// The export file: its document, its name, and the download link's life.
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Candidate } from '@/services/candidate-types';
import { exportCandidates, exportDocument, exportFileName } from './candidate-export';

function candidate(id: string, fields: Partial<Candidate> = {}): Candidate {
  return {
    id,
    name: `Cross ${id}`,
    parentA: 'GID_1',
    parentB: 'GID_2',
    notes: 'line one\nline two',
    source: 'cross-lab',
    reviewStatus: 'review',
    tags: ['pilot', 'demo'],
    createdAt: '2025-01-02T03:04:05.006Z',
    updatedAt: '2025-01-03T03:04:05.006Z',
    ...fields,
  };
}

const snapshot = {
  bundleVersion: 'final-v1',
  predictions: { GY: { value: 8512.5, units: 'kg/ha', extra: 'kept' } },
  isHistoricalPair: true,
};

describe('export document', () => {
  it('writes the fixed keys in order, two-space indented, keeping the given order and stored values', () => {
    // Keys deliberately out of order, plus one the document must not carry.
    const scrambled = Object.fromEntries(
      Object.entries({ ...candidate('b'), analysis: snapshot, stray: 'not exported' }).reverse(),
    ) as unknown as Candidate;
    const text = exportDocument(
      [scrambled, candidate('a', { analysis: undefined, tags: [] })],
      new Date(Date.UTC(2025, 4, 6, 7, 8, 9, 10)),
    );
    const document = JSON.parse(text);

    expect(Object.keys(document)).toEqual(['exportedAt', 'researchOnly', 'candidates']);
    expect(document.exportedAt).toBe('2025-05-06T07:08:09.010Z');
    expect(document.researchOnly).toBe(true);
    expect(document.candidates.map((c: Candidate) => c.id)).toEqual(['b', 'a']);
    expect(Object.keys(document.candidates[0])).toEqual([
      'id',
      'name',
      'parentA',
      'parentB',
      'notes',
      'source',
      'reviewStatus',
      'tags',
      'createdAt',
      'updatedAt',
      'analysis',
    ]);
    expect(document.candidates[0].analysis).toEqual(snapshot);
    expect('analysis' in document.candidates[1]).toBe(false);
    expect(document.candidates[1].tags).toEqual([]);
    expect(text).toBe(JSON.stringify(document, null, 2));
    expect(text).toContain('\n  "researchOnly": true,\n');
  });
});

describe('export file name', () => {
  it.each([
    [
      [candidate('3f2b8c1e-9a4d-4e2f-8b1a-0c5d6e7f8a9b')],
      'candidate-3f2b8c1e-9a4d-4e2f-8b1a-0c5d6e7f8a9b.json',
    ],
    [[candidate('c-18f3a-1b2c3d4e')], 'candidate-c-18f3a-1b2c3d4e.json'],
    [[candidate('{odd id}/../é_9')], 'candidate-oddid_9.json'],
    [[candidate('a'), candidate('b')], 'tandura-candidates.json'],
    [[], 'tandura-candidates.json'],
  ])('names %j %s', (candidates, expected) => {
    expect(exportFileName(candidates)).toBe(expected);
  });
});

describe('download', () => {
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('clicks a link to a JSON blob under the file name and releases it a second later', async () => {
    vi.useFakeTimers();
    const blobs: Blob[] = [];
    URL.createObjectURL = vi.fn((blob: Blob) => {
      blobs.push(blob);
      return 'blob:tandura/1';
    });
    URL.revokeObjectURL = vi.fn();
    const clicked: HTMLAnchorElement[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push(this);
    });

    const odd = candidate('{x y}', { analysis: snapshot as Candidate['analysis'] });
    exportCandidates([odd]);

    expect(clicked).toHaveLength(1);
    expect(clicked[0].download).toBe('candidate-xy.json');
    expect(clicked[0].getAttribute('href')).toBe('blob:tandura/1');
    expect(blobs[0].type).toBe('application/json');
    const document = JSON.parse(await blobs[0].text());
    expect(document.candidates[0].id).toBe('{x y}');

    vi.advanceTimersByTime(999);
    expect(URL.revokeObjectURL).not.toHaveBeenCalled();
    expect(clicked[0].isConnected).toBe(true);
    vi.advanceTimersByTime(1);
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:tandura/1');
    expect(clicked[0].isConnected).toBe(false);
  });
});
