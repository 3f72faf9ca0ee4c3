// The export files: the JSON document with history and pair notes, the CSV a spreadsheet reads, their names,
// and where they go (the chosen file, or a download without a dialog).
import { parse } from 'csv-parse/sync';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { fakeHost } from '@/test-support/fake-host';
import { createHostClient } from '@/host/host';
import { SAMPLE_TRAITS, traitsFromTable } from '@/programme/traits';
import { OTHER_TRAIT_TABLE } from '@/test-support/fake-engine';
import type { Candidate, CandidateEvent } from './candidate-types';
import {
  comparisonCsv,
  exportCandidates,
  exportComparison,
  exportCsv,
  exportDocument,
  exportFileName,
} from './candidate-export';
import { createSessionMemoryCandidateStore } from './candidate-store';
import { createSessionMemoryNoteStore, type ResearchNote } from './research-notes';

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

const ranked = {
  bundleVersion: 'final-v1',
  predictions: {
    GY: { value: 9100.25, units: 'kg/ha', progeny_sd: 412.5 },
    NO: { value: 3.5, units: 'modified SES IRRI rating points', progeny_sd: 0.25 },
  },
  objectives: { GY: 'maximize', NO: 'minimize' },
  weights: { GY: 1, NO: 0.5 },
  applicationScore: 1.23456,
  isHistoricalPair: false,
} as Candidate['analysis'];

describe('export document', () => {
  it('writes the fixed keys in order, two-space indented, keeping the given order and stored values', () => {
    // Keys deliberately out of order, plus one the document must not carry.
    const scrambled = Object.fromEntries(
      Object.entries({ ...candidate('b'), analysis: snapshot, stray: 'not exported' }).reverse(),
    ) as unknown as Candidate;
    const text = exportDocument(
      [scrambled, candidate('a', { analysis: undefined, tags: [] })],
      { events: [], notes: [] },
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
      'history',
      'researchNotes',
    ]);
    expect(document.candidates[0].analysis).toEqual(snapshot);
    expect('analysis' in document.candidates[1]).toBe(false);
    expect(document.candidates[1].tags).toEqual([]);
    expect(text).toBe(JSON.stringify(document, null, 2));
    expect(text).toContain('\n  "researchOnly": true,\n');
  });

  it("gives each candidate its own history and its pair's notes, in either parent order", () => {
    const events: CandidateEvent[] = [
      { candidateId: 'a', kind: 'created', from: null, to: 'draft', at: '2025-01-01T00:00:00.000Z' },
      { candidateId: 'b', kind: 'status', from: 'draft', to: 'review', at: '2025-01-02T00:00:00.000Z' },
      { candidateId: 'a', kind: 'tags', from: '[]', to: '["field"]', at: '2025-01-03T00:00:00.000Z' },
    ];
    const notes: ResearchNote[] = [
      {
        id: 1,
        parentA: 'GID_1',
        parentB: 'GID_2',
        text: 'first look',
        createdAt: '2025-01-01T10:00:00.000Z',
      },
      {
        id: 2,
        parentA: 'GID_3',
        parentB: 'GID_4',
        text: 'other pair',
        createdAt: '2025-01-01T11:00:00.000Z',
      },
    ];
    const document = JSON.parse(
      exportDocument([candidate('a'), candidate('b', { parentA: 'GID_2', parentB: 'GID_1' })], {
        events,
        notes,
      }),
    );
    expect(document.candidates[0].history).toEqual([
      { kind: 'created', from: null, to: 'draft', at: '2025-01-01T00:00:00.000Z' },
      { kind: 'tags', from: [], to: ['field'], at: '2025-01-03T00:00:00.000Z' },
    ]);
    expect(document.candidates[1].history).toEqual([
      { kind: 'status', from: 'draft', to: 'review', at: '2025-01-02T00:00:00.000Z' },
    ]);
    for (const exported of document.candidates) {
      expect(exported.researchNotes).toEqual([{ text: 'first look', createdAt: '2025-01-01T10:00:00.000Z' }]);
    }
  });
});

describe('CSV export', () => {
  it('lays out the active programme’s modelled traits, then every code a candidate saved under another', () => {
    const own = { ...ranked!, predictions: { PH: { value: 104.6, units: 'cm' } } };
    const text = exportCsv(
      [candidate('a', { analysis: ranked }), candidate('b', { analysis: own })],
      traitsFromTable(OTHER_TRAIT_TABLE),
    );
    const [header, first, second] = parse(text) as string[][];
    const estimates = header.filter((name) => name.endsWith(' estimate'));
    expect(estimates).toEqual(['PH estimate', 'CHALK estimate', 'GY estimate', 'NO estimate']);
    const cell = (row: string[], name: string) => row[header.indexOf(name)];
    expect([cell(first, 'GY estimate'), cell(first, 'GY units'), cell(first, 'PH estimate')]).toEqual([
      '9100.25',
      'kg/ha',
      '',
    ]);
    expect(cell(second, 'PH estimate')).toBe('104.6');
  });

  it('parses into one record per candidate with estimates, units, extra figures and the score', () => {
    const text = exportCsv(
      [
        candidate('a', { name: 'Quote "this", please', tags: ['field', 'dry; season'], analysis: ranked }),
        candidate('b', { notes: 'Ñandú, "müde"\r\nzweite', tags: [], analysis: undefined, source: 'manual' }),
      ],
      SAMPLE_TRAITS,
    );
    expect(text.endsWith('\r\n')).toBe(true);
    expect(text.charCodeAt(0)).not.toBe(0xfeff);
    const records: Record<string, string>[] = parse(text, { columns: true });

    expect(records).toHaveLength(2);
    expect(records[0]).toMatchObject({
      id: 'a',
      name: 'Quote "this", please',
      'parent A': 'GID_1',
      'parent B': 'GID_2',
      source: 'cross-lab',
      'review status': 'review',
      tags: 'field; dry; season',
      notes: 'line one\nline two',
      'recorded historical cross': 'false',
      'GY estimate': '9100.25',
      'GY units': 'kg/ha',
      'GY progeny_sd': '412.5',
      'DTF estimate': '',
      'NO estimate': '3.5',
      'NO units': 'modified SES IRRI rating points',
      score: '1.23456',
      objectives: 'GY maximize; NO minimize',
      weights: 'GY 1; NO 0.5',
      'model bundle': 'final-v1',
    });
    expect(records[1]).toMatchObject({
      notes: 'Ñandú, "müde"\r\nzweite',
      tags: '',
      score: '',
      'GY estimate': '',
    });
  });

  it("keeps a breeder's formula-like text as text and the engine's negative figures as numbers", () => {
    const hostile = candidate('=cmd', {
      name: '=HYPERLINK("http://x.test/","open")',
      parentA: "+cmd|' /C calc'!A0",
      parentB: '@GID_2',
      notes: '-1+1',
      tags: ['=x', 'y'],
      analysis: { ...ranked!, applicationScore: -0.75 },
    });
    const [record]: Record<string, string>[] = parse(exportCsv([hostile], SAMPLE_TRAITS), { columns: true });
    expect(record).toMatchObject({
      id: "'=cmd",
      name: `'=HYPERLINK("http://x.test/","open")`,
      'parent A': "'+cmd|' /C calc'!A0",
      'parent B': "'@GID_2",
      notes: "'-1+1",
      tags: "'=x; y",
      score: '-0.75',
    });
  });
});

describe('comparison CSV', () => {
  // One column per candidate, a row per field: the first column names the field, as the dialog lays it out.
  const byField = (text: string) =>
    Object.fromEntries((parse(text) as string[][]).slice(1).map(([field, ...values]) => [field, values]));

  it('sets the compared candidates side by side, with what each saved and blanks for what it did not', () => {
    const text = comparisonCsv(
      [
        candidate('a', { name: 'Ranked, "best"', analysis: ranked }),
        candidate('b', { name: 'Manual', analysis: undefined, source: 'manual' }),
      ],
      SAMPLE_TRAITS,
    );
    const [header] = parse(text) as string[][];
    expect(header).toEqual(['attribute', 'Ranked, "best"', 'Manual']);
    const fields = byField(text);
    expect(fields.name).toBeUndefined();
    expect(fields).toMatchObject({
      'parent A': ['GID_1', 'GID_1'],
      source: ['cross-lab', 'manual'],
      'GY estimate': ['9100.25', ''],
      'GY progeny_sd': ['412.5', ''],
      'NO estimate': ['3.5', ''],
      'DTF estimate': ['', ''],
      score: ['1.23456', ''],
      weights: ['GY 1; NO 0.5', ''],
      'model bundle': ['final-v1', ''],
    });
  });

  it("carries the pair's research notes beside the candidate's own, in both CSVs", () => {
    const notes: ResearchNote[] = [
      {
        id: 1,
        parentA: 'GID_2',
        parentB: 'GID_1',
        text: 'flowers late',
        createdAt: '2025-01-01T10:00:00.000Z',
      },
      {
        id: 2,
        parentA: 'GID_1',
        parentB: 'GID_2',
        text: '=cross again',
        createdAt: '2025-01-02T10:00:00.000Z',
      },
      {
        id: 3,
        parentA: 'GID_3',
        parentB: 'GID_4',
        text: 'other pair',
        createdAt: '2025-01-03T10:00:00.000Z',
      },
    ];
    const kept = '2025-01-01T10:00:00.000Z: flowers late\n2025-01-02T10:00:00.000Z: =cross again';
    const compared = comparisonCsv(
      [candidate('a'), candidate('b', { parentA: 'GID_9' })],
      SAMPLE_TRAITS,
      notes,
    );
    expect(byField(compared)['research notes']).toEqual([kept, '']);
    const [row]: Record<string, string>[] = parse(exportCsv([candidate('a')], SAMPLE_TRAITS, notes), {
      columns: true,
    });
    expect(row['research notes']).toBe(kept);
  });

  it('keeps formula-like names and notes as text', () => {
    const text = comparisonCsv(
      [
        candidate('a', { name: '=HYPERLINK("http://x.test/")', notes: '+cmd' }),
        candidate('b', { name: '@b' }),
      ],
      SAMPLE_TRAITS,
    );
    expect((parse(text) as string[][])[0]).toEqual(['attribute', `'=HYPERLINK("http://x.test/")`, "'@b"]);
    expect(byField(text).notes).toEqual(["'+cmd", 'line one\nline two']);
  });

  it('goes to the file chosen in the save dialog, suggested as the comparison', async () => {
    const host = fakeHost({
      dialog_save: () => ({ token: 't-9', path: '/home/breeder/compare.csv', name: 'compare.csv' }),
      dialog_write_text: () => ({ path: '/home/breeder/compare.csv', bytes: 1 }),
    });
    const outcome = await exportComparison(
      { host: host.client, notes: createSessionMemoryNoteStore() },
      [candidate('a'), candidate('b')],
      SAMPLE_TRAITS,
    );
    expect(outcome).toEqual({ kind: 'written', path: '/home/breeder/compare.csv' });
    expect(host.calls[0].args).toEqual({
      suggestedName: 'tandura-comparison.csv',
      filters: [{ name: 'CSV (comma-separated values)', extensions: ['csv'] }],
    });
    expect(host.calls[1].args.token).toBe('t-9');
  });
});

describe('export file name', () => {
  it.each([
    [
      [candidate('3f2b8c1e-9a4d-4e2f-8b1a-0c5d6e7f8a9b')],
      'json',
      'candidate-3f2b8c1e-9a4d-4e2f-8b1a-0c5d6e7f8a9b.json',
    ],
    [[candidate('c-18f3a-1b2c3d4e')], 'csv', 'candidate-c-18f3a-1b2c3d4e.csv'],
    [[candidate('{odd id}/../é_9')], 'json', 'candidate-oddid_9.json'],
    [[candidate('a'), candidate('b')], 'json', 'tandura-candidates.json'],
    [[], 'csv', 'tandura-candidates.csv'],
  ] as const)('names %j as %s: %s', (candidates, format, expected) => {
    expect(exportFileName(candidates, format)).toBe(expected);
  });

  it('names the whole workspace by the day', () => {
    expect(exportFileName([candidate('a')], 'csv', 'workspace', new Date(2025, 5, 7, 23, 30))).toBe(
      'tandura-workspace-data-2025-06-07.csv',
    );
  });
});

describe('where the file goes', () => {
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('writes to the file chosen in the save dialog and names the path written', async () => {
    const host = fakeHost({
      dialog_save: () => ({ token: 't-1', path: '/home/breeder/picked.csv', name: 'picked.csv' }),
      dialog_write_text: ({ token }) => ({
        path: token === 't-1' ? '/home/breeder/picked.csv' : '?',
        bytes: 1,
      }),
    });
    const services = {
      host: host.client,
      candidates: createSessionMemoryCandidateStore(),
      notes: createSessionMemoryNoteStore(),
    };
    const outcome = await exportCandidates(services, [candidate('a')], 'csv', SAMPLE_TRAITS);

    expect(outcome).toEqual({ kind: 'written', path: '/home/breeder/picked.csv' });
    expect(host.calls[0]).toEqual({
      command: 'dialog_save',
      args: {
        suggestedName: 'candidate-a.csv',
        filters: [{ name: 'CSV (comma-separated values)', extensions: ['csv'] }],
      },
    });
    expect(String(host.calls[1].args.text)).toContain('Cross a');
  });

  it('saves nothing when the dialog is cancelled', async () => {
    const host = fakeHost({ dialog_save: () => null });
    const services = {
      host: host.client,
      candidates: createSessionMemoryCandidateStore(),
      notes: createSessionMemoryNoteStore(),
    };
    expect(await exportCandidates(services, [candidate('a')], 'json', SAMPLE_TRAITS)).toEqual({
      kind: 'cancelled',
    });
    expect(host.calls.map((call) => call.command)).toEqual(['dialog_save']);
  });

  it.each([
    [
      'a host without a window',
      fakeHost({ dialog_save: () => Promise.reject({ code: 'unavailable', message: 'no dialog' }) }).client,
    ],
    ['no host at all', createHostClient(undefined)],
  ])('offers a download with %s, released a second later', async (_, client) => {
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

    const services = {
      host: client,
      candidates: createSessionMemoryCandidateStore(),
      notes: createSessionMemoryNoteStore(),
    };
    const odd = candidate('{x y}', { analysis: snapshot as Candidate['analysis'] });
    expect(await exportCandidates(services, [odd], 'json', SAMPLE_TRAITS)).toEqual({
      kind: 'downloaded',
      name: 'candidate-xy.json',
    });

    expect(clicked).toHaveLength(1);
    expect(clicked[0].download).toBe('candidate-xy.json');
    expect(blobs[0].type).toBe('application/json');
    const document = JSON.parse(await blobs[0].text());
    expect(document.candidates[0].id).toBe('{x y}');

    vi.advanceTimersByTime(999);
    expect(URL.revokeObjectURL).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:tandura/1');
    expect(clicked[0].isConnected).toBe(false);
  });
});
