// Builds the `rank` request line for every pair of a parent pool without holding the page's main thread.
import { PROTOCOL_VERSION } from './protocol';
import type { Direction } from './types';

export interface RankLineParts {
  requestId: string;
  objectives: Readonly<Record<string, Direction>>;
  weights?: Readonly<Record<string, number>>;
  limit: number;
}

/** Everything of the line around the candidate list; member order is the engine's envelope order. */
export function rankLineFrame(parts: RankLineParts): { head: string; tail: string } {
  const head = JSON.stringify({
    protocol_version: PROTOCOL_VERSION,
    request_id: parts.requestId,
    operation: 'rank',
  });
  const rest = JSON.stringify({ objectives: parts.objectives, weights: parts.weights, limit: parts.limit });
  return {
    head: head.slice(0, -1) + ',"candidates":',
    tail: (rest === '{}' ? '}' : ',' + rest.slice(1)) + '\n',
  };
}

/**
 * The candidate rows from `first` up to (not including) `end`, each row being one id paired with every
 * later id, as the text between the list's brackets. Ids are escaped once each, not once per pair.
 */
export function pairRowsText(quoted: readonly string[], first: number, end: number): string {
  const rows: string[] = [];
  for (let a = first; a < end; a += 1) {
    if (a + 1 >= quoted.length) continue;
    const open = '[' + quoted[a] + ',';
    const row: string[] = new Array<string>(quoted.length - a - 1);
    for (let b = a + 1; b < quoted.length; b += 1) row[b - a - 1] = open + quoted[b] + ']';
    rows.push(row.join(','));
  }
  return rows.join(',');
}

export function quoteIds(ids: readonly string[]): string[] {
  return ids.map((id) => JSON.stringify(id));
}

/** The whole candidate list in one go: for a worker, or for pools too small to matter. */
export function pairListText(ids: readonly string[]): string {
  return '[' + pairRowsText(quoteIds(ids), 0, ids.length) + ']';
}

export function buildRankLineSync(ids: readonly string[], parts: RankLineParts): string {
  const { head, tail } = rankLineFrame(parts);
  return head + pairListText(ids) + tail;
}

/** Pairs written between two yields to the event loop on the main thread; a few milliseconds' work. */
const PAIRS_PER_SLICE = 10000;
/** Below this many pairs the list is built at once: it costs less than a frame. */
const PAIRS_AT_ONCE = 5000;

const nextTurn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** The list built on the main thread in slices, yielding between them so the page stays responsive. */
export async function pairListTextSliced(ids: readonly string[]): Promise<string> {
  const quoted = quoteIds(ids);
  const pieces: string[] = [];
  let a = 0;
  while (a < quoted.length) {
    let end = a;
    let pairs = 0;
    while (end < quoted.length && pairs < PAIRS_PER_SLICE) {
      pairs += quoted.length - end - 1;
      end += 1;
    }
    const text = pairRowsText(quoted, a, end);
    if (text !== '') pieces.push(text);
    a = end;
    if (a < quoted.length) await nextTurn();
  }
  return '[' + pieces.join(',') + ']';
}

export interface PairListRequest {
  job: number;
  ids: readonly string[];
}
export type PairListAnswer = { job: number; text: string } | { job: number; failure: string };

type Waiting = { resolve(text: string): void; reject(failure: unknown): void };

/** One worker kept for the page; it is given up for the sliced build the first time it fails. */
class PairListWorker {
  private worker: Worker | undefined;
  private broken = false;
  private job = 0;
  private readonly waiting = new Map<number, Waiting>();

  available(): boolean {
    return !this.broken && typeof Worker !== 'undefined';
  }

  build(ids: readonly string[]): Promise<string> {
    const worker = this.ensure();
    const job = ++this.job;
    return new Promise((resolve, reject) => {
      this.waiting.set(job, { resolve, reject });
      try {
        worker.postMessage({ job, ids } satisfies PairListRequest);
      } catch (failure) {
        this.waiting.delete(job);
        this.giveUp(failure);
        reject(failure);
      }
    });
  }

  private ensure(): Worker {
    if (this.worker) return this.worker;
    const worker = new Worker(new URL('./rank-request.worker.ts', import.meta.url), { type: 'module' });
    worker.onmessage = (event: MessageEvent<PairListAnswer>) => {
      const answer = event.data;
      const entry = this.waiting.get(answer.job);
      if (!entry) return;
      this.waiting.delete(answer.job);
      if ('text' in answer) entry.resolve(answer.text);
      else entry.reject(new Error(answer.failure));
    };
    worker.onerror = (event) => this.giveUp(event.message || 'worker failed');
    worker.onmessageerror = () => this.giveUp('worker message could not be read');
    this.worker = worker;
    return worker;
  }

  private giveUp(failure: unknown): void {
    this.broken = true;
    this.worker?.terminate();
    this.worker = undefined;
    const entries = [...this.waiting.values()];
    this.waiting.clear();
    for (const entry of entries) entry.reject(failure);
  }
}

let sharedWorker: PairListWorker | undefined;

/**
 * The `rank` line for every pair of `ids`, byte for byte what serialising the nested pair list would
 * give. Large pools are built in a worker where there is one, else in slices between event-loop turns.
 */
export async function buildRankLine(ids: readonly string[], parts: RankLineParts): Promise<string> {
  const { head, tail } = rankLineFrame(parts);
  const pairs = (ids.length * (ids.length - 1)) / 2;
  if (pairs <= PAIRS_AT_ONCE) return head + pairListText(ids) + tail;
  sharedWorker ??= new PairListWorker();
  if (sharedWorker.available()) {
    try {
      return head + (await sharedWorker.build(ids)) + tail;
    } catch (failure) {
      console.warn('Tandura diagnostic: building pairs on the page', failure);
    }
  }
  return head + (await pairListTextSliced(ids)) + tail;
}
