// The pool's rank line: byte for byte the serialised nested pair list, whichever way it is built.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { parentPairs } from './engine-client';
import { buildRankLine, buildRankLineSync, pairListTextSliced, type RankLineParts } from './rank-request';

const pool = (size: number, extra: string[] = []) => [
  ...extra,
  ...Array.from({ length: size - extra.length }, (_, i) => `IR-${i}`),
];
const awkward = [
  'say "hi"',
  'back\\slash',
  'Ñandú–β',
  'emoji 🌾',
  'tab\tnew\nline',
  'lone \ud800',
  '\u2028',
  '',
];

const idLists: [string, string[]][] = [
  ['no ids', []],
  ['one id', ['A']],
  ['three plain ids', ['A', 'B', 'C']],
  ['ids needing escapes', awkward],
  ['a pool large enough to be built in slices', pool(250, awkward)],
];

const frames: RankLineParts[] = [
  {
    requestId: 'tandura-7',
    objectives: { GY: 'maximize', DTF: 'minimize' },
    weights: { GY: 2, DTF: 0.5 },
    limit: 500,
  },
  { requestId: 'tandura-"8"', objectives: { GY: 'maximize' }, limit: 20 },
];

function expected(ids: string[], parts: RankLineParts): string {
  return (
    JSON.stringify({
      protocol_version: '1.0.0',
      request_id: parts.requestId,
      operation: 'rank',
      candidates: parentPairs(ids),
      objectives: parts.objectives,
      weights: parts.weights,
      limit: parts.limit,
    }) + '\n'
  );
}

/** Stands in for the browser's Worker by running the real worker module against a scope of its own. */
async function installInProcessWorker() {
  const scope: { onmessage: ((event: { data: unknown }) => void) | null; postMessage(data: unknown): void } =
    {
      onmessage: null,
      postMessage: () => {},
    };
  vi.stubGlobal('self', scope);
  vi.resetModules();
  await import('./rank-request.worker');
  vi.unstubAllGlobals();
  const posted: unknown[] = [];
  class InProcessWorker {
    onmessage: ((event: { data: unknown }) => void) | null = null;
    onerror = null;
    onmessageerror = null;
    constructor() {
      scope.postMessage = (data) => setTimeout(() => this.onmessage?.({ data }), 0);
    }
    postMessage(data: unknown) {
      posted.push(data);
      setTimeout(() => scope.onmessage?.({ data }), 0);
    }
    terminate() {}
  }
  vi.stubGlobal('Worker', InProcessWorker);
  return posted;
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('the rank line of a parent pool', () => {
  it.each(idLists)('is the serialised pair list for %s, built at once or in slices', async (_name, ids) => {
    for (const parts of frames) {
      expect(buildRankLineSync(ids, parts)).toBe(expected(ids, parts));
      expect(await buildRankLine(ids, parts)).toBe(expected(ids, parts));
      expect(await pairListTextSliced(ids)).toBe(JSON.stringify(parentPairs(ids)));
    }
  });

  it.each(idLists)('is the serialised pair list for %s when built in the worker', async (_name, ids) => {
    const posted = await installInProcessWorker();
    const { buildRankLine: buildInWorker } = await import('./rank-request');
    for (const parts of frames) expect(await buildInWorker(ids, parts)).toBe(expected(ids, parts));
    // Small pools never need the worker; the large one must have gone through it.
    expect(posted.length > 0).toBe(ids.length > 100);
  });

  it('falls back to slices on the page when the worker fails', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    class FailingWorker {
      onerror: ((event: { message: string }) => void) | null = null;
      postMessage() {
        setTimeout(() => this.onerror?.({ message: 'cannot load' }), 0);
      }
      terminate() {}
    }
    vi.stubGlobal('Worker', FailingWorker);
    vi.resetModules();
    const { buildRankLine: build } = await import('./rank-request');
    const ids = pool(150, awkward);
    expect(await build(ids, frames[0])).toBe(expected(ids, frames[0]));
  });
});
