// The single EngineClient: owns the engine process, its start-up, its requests and its shutdown.
import { parseBreedingValues, type LineBreedingValues } from './breeding-values';
import { pageHostClient } from '@/host/host';
import type { TraitCode } from '@/programme/traits';
import { checkEngineMetadata } from './capability-check';
import { isPlanResult } from './plan-protocol';
import type { PlanRequest, PlanResult } from './plan-types';
import { modelledCodes } from './model-ready';
import {
  describeFailure,
  hostProcessLauncher,
  type EngineProcess,
  type EngineProcessLauncher,
  type ProcessEvent,
} from './engine-process';
import {
  encodeRequest,
  isPredictResult,
  isRankResult,
  readResponseLine,
  type EngineRequest,
} from './protocol';
import {
  EngineError,
  isEngineError,
  isPoolOf,
  type Direction,
  type EngineClientApi,
  type EngineMetadata,
  type HistoricalResult,
  type PoolOf,
  type PredictResult,
  type RankOptions,
  type RankResult,
} from './types';

export const TIME_LIMITS = {
  startupMetadata: 120000,
  healthMetadata: 45000,
  predict: 10000,
  historical: 5000,
  // Usefulness over a whole pool's half a million pairs takes seconds of CPU, many more on a loaded machine.
  rank: 120000,
  // A plan solves one problem per frontier point over the same pairs.
  plan: 120000,
  default: 30000,
} as const;

export const RECOVERY_PAUSE_MS = 750;
export const DEFAULT_RANK_LIMIT = 20;

const RECOVERABLE_CODES = new Set([
  'IPC_TIMEOUT',
  'PROCESS_CLOSED',
  'PROCESS_ERROR',
  'PROCESS_WRITE_FAILED',
  'PROCESS_START_FAILED',
]);

interface PendingEntry {
  resolve(result: unknown): void;
  reject(error: EngineError): void;
  timer: ReturnType<typeof setTimeout>;
}

const startupInterrupted = () => new EngineError('PROCESS_CLOSED', 'Startup interrupted');

export class EngineClient implements EngineClientApi {
  private child: EngineProcess | undefined;
  private startup: Promise<EngineMetadata> | undefined;
  private metadata: EngineMetadata | undefined;
  private attempted = false;
  private startupEpoch = 0;
  private generation = 0;
  private sequence = 0;
  private readonly pending = new Map<string, PendingEntry>();

  constructor(private readonly launcher: EngineProcessLauncher) {}

  start(): Promise<EngineMetadata> {
    if (this.startup) return this.startup;
    if (this.child && this.metadata) return Promise.resolve(this.metadata);
    if (this.attempted) {
      return Promise.reject(new EngineError('PROCESS_UNAVAILABLE', 'Explicit restart required'));
    }
    this.attempted = true;
    const startup: Promise<EngineMetadata> = this.initialize(this.startupEpoch).finally(() => {
      if (this.startup === startup) this.startup = undefined;
    });
    this.startup = startup;
    return startup;
  }

  async initialize(epoch: number): Promise<EngineMetadata> {
    for (let attempt = 0; ; attempt += 1) {
      if (this.startupEpoch !== epoch) throw startupInterrupted();
      try {
        return await this.spawn();
      } catch (failure) {
        const recoverable =
          this.startupEpoch === epoch &&
          attempt === 0 &&
          isEngineError(failure) &&
          RECOVERABLE_CODES.has(failure.code);
        if (!recoverable) throw failure;
        console.warn('Tandura startup recovery', failure.code);
        await new Promise((resolve) => setTimeout(resolve, RECOVERY_PAUSE_MS));
      }
    }
  }

  async spawn(): Promise<EngineMetadata> {
    const generation = ++this.generation;
    let firstFailure: EngineError | undefined;
    let closed = false;
    const report = (failure: EngineError) => {
      firstFailure ??= failure;
      this.failAll(failure);
    };
    const onEvent = (event: ProcessEvent) => {
      switch (event.event) {
        case 'Stdout':
          if (this.generation === generation) this.readLine(event.payload, report);
          break;
        case 'Stderr':
          // Free-form diagnostics from any engine, current or not; never a failure.
          console.warn('Tandura sidecar:', event.payload);
          break;
        case 'Error':
          if (this.generation === generation) {
            report(new EngineError('PROCESS_ERROR', describeFailure(event.payload)));
          }
          break;
        case 'Terminated':
          if (this.generation === generation) {
            closed = true;
            this.child = undefined;
            this.metadata = undefined;
            report(new EngineError('PROCESS_CLOSED', `Sidecar closed (${event.payload.code ?? 'null'})`));
          }
          break;
      }
    };

    let process: EngineProcess;
    try {
      process = await this.launcher.spawn(onEvent);
    } catch (failure) {
      throw new EngineError('PROCESS_START_FAILED', describeFailure(failure));
    }
    if (this.generation !== generation) {
      await process.kill().catch((failure) => console.warn('Tandura diagnostic', failure));
      throw startupInterrupted();
    }
    if (!closed) this.child = process;

    try {
      if (firstFailure) throw firstFailure;
      const result = await this.request({ operation: 'metadata' }, TIME_LIMITS.startupMetadata);
      if (firstFailure) throw firstFailure;
      if (this.generation !== generation) throw startupInterrupted();
      checkEngineMetadata(result);
      this.metadata = result;
      return result;
    } catch (failure) {
      // A failed start leaves no process behind; the start's own failure is what callers need.
      await this.dispose().catch((killFailure) => console.warn('Tandura diagnostic', killFailure));
      throw failure;
    }
  }

  request(request: EngineRequest, limit: number = TIME_LIMITS.default): Promise<unknown> {
    const child = this.child;
    if (!child) return Promise.reject(new EngineError('PROCESS_NOT_STARTED', 'Start the sidecar first'));
    this.sequence += 1;
    const requestId = `tandura-${this.sequence}`;
    return new Promise((resolve, reject) => {
      const entry: PendingEntry = {
        resolve,
        reject,
        timer: setTimeout(() => {
          if (this.pending.get(requestId) !== entry) return;
          this.pending.delete(requestId);
          reject(new EngineError('IPC_TIMEOUT', 'Sidecar response timeout; inspect process before retry'));
        }, limit),
      };
      this.pending.set(requestId, entry);
      child.write(encodeRequest(requestId, request)).catch((failure: unknown) => {
        if (this.pending.get(requestId) !== entry) return;
        clearTimeout(entry.timer);
        this.pending.delete(requestId);
        reject(new EngineError('PROCESS_WRITE_FAILED', describeFailure(failure)));
      });
    });
  }

  async health(): Promise<EngineMetadata> {
    const result = await this.request({ operation: 'metadata' }, TIME_LIMITS.healthMetadata);
    checkEngineMetadata(result);
    return result;
  }

  async predict(parentA: string, parentB: string, traits?: TraitCode[]): Promise<PredictResult> {
    const result = await this.request(
      { operation: 'predict', parent_a: parentA, parent_b: parentB, traits },
      TIME_LIMITS.predict,
    );
    // Without a list the engine answers for every modelled trait of its table.
    const requested = traits && traits.length > 0 ? traits : modelledCodes(this.metadata ?? {});
    if (!isPredictResult(result, requested)) {
      throw new EngineError('IPC_INVALID', 'Invalid prediction response');
    }
    return result;
  }

  async historical(parentA: string, parentB: string): Promise<HistoricalResult> {
    const result = await this.request(
      { operation: 'historical_pair', parent_a: parentA, parent_b: parentB },
      TIME_LIMITS.historical,
    );
    if (typeof (result as Partial<HistoricalResult> | null)?.is_historical_pair !== 'boolean') {
      throw new EngineError('IPC_INVALID', 'Invalid historical pair response');
    }
    return result as HistoricalResult;
  }

  async rank(
    pairs: [string, string][] | PoolOf,
    objectives: Record<string, Direction>,
    weights?: Record<string, number>,
    limit: number = DEFAULT_RANK_LIMIT,
    options: RankOptions = {},
  ): Promise<RankResult> {
    const terms = {
      objectives,
      weights,
      limit,
      criterion: options.criterion,
      selected_fraction: options.selectedFraction,
      max_uses_per_parent: options.maxUsesPerParent,
      exclude_historical: options.excludeHistorical,
    };
    const request: EngineRequest = isPoolOf(pairs)
      ? { operation: 'rank', pool: pairs.pool, ...terms }
      : { operation: 'rank', candidates: pairs, ...terms };
    const result = await this.request(request, TIME_LIMITS.rank);
    if (!isRankResult(result)) throw new EngineError('IPC_INVALID', 'Invalid ranking response');
    return result;
  }

  async plan(request: PlanRequest): Promise<PlanResult> {
    const result = await this.request({ operation: 'plan', plan: request }, TIME_LIMITS.plan);
    if (!isPlanResult(result)) throw new EngineError('IPC_INVALID', 'Invalid plan response');
    return result;
  }

  async breedingValues(lineIds: readonly string[], traits?: readonly string[]): Promise<LineBreedingValues> {
    const result = await this.request(
      { operation: 'breeding_values', line_ids: lineIds, traits },
      TIME_LIMITS.default,
    );
    return parseBreedingValues(result, lineIds, traits);
  }

  async restart(): Promise<EngineMetadata> {
    const inFlight = this.startup;
    await this.stop();
    if (inFlight) await inFlight.catch(() => undefined);
    this.attempted = false;
    return this.start();
  }

  stop(): Promise<void> {
    this.startupEpoch += 1;
    return this.dispose();
  }

  async dispose(): Promise<void> {
    this.generation += 1;
    this.metadata = undefined;
    const child = this.child;
    this.child = undefined;
    this.failAll(new EngineError('PROCESS_CLOSED', 'Sidecar stopped'));
    if (child) await child.kill();
  }

  failAll(error: EngineError): void {
    this.metadata = undefined;
    const entries = [...this.pending.values()];
    this.pending.clear();
    for (const entry of entries) {
      clearTimeout(entry.timer);
      entry.reject(error);
    }
  }

  private readLine(line: string, report: (failure: EngineError) => void): void {
    const outcome = readResponseLine(line);
    if (outcome.kind === 'fail-all') {
      report(outcome.error);
      return;
    }
    if (outcome.kind === 'ignore') return;
    const entry = this.pending.get(outcome.requestId);
    if (!entry) return; // a late answer to a request that already timed out or failed
    clearTimeout(entry.timer);
    this.pending.delete(outcome.requestId);
    if (outcome.ok) entry.resolve(outcome.result);
    else entry.reject(outcome.error);
  }
}

/** Ranks every pair of a pool: the engine gets the ids, not the half a million pairs of a large pool. */
export async function rankParentPairs(
  client: EngineClientApi,
  lineIds: string[],
  objectives: Partial<Record<TraitCode, Direction>>,
  weights?: Partial<Record<TraitCode, number>>,
  limit = DEFAULT_RANK_LIMIT,
  options?: RankOptions,
): Promise<RankResult> {
  await client.start();
  return client.rank(
    { pool: [...lineIds] },
    objectives as Record<string, Direction>,
    weights as Record<string, number> | undefined,
    limit,
    options,
  );
}

declare global {
  var __tanduraClient: EngineClientApi | undefined;
}

/** The page's one client; a reload of this code on the same page finds and keeps the existing one. */
export function getEngineClient(): EngineClientApi {
  let client = globalThis.__tanduraClient;
  if (!client) {
    client = new EngineClient(hostProcessLauncher(pageHostClient()));
    globalThis.__tanduraClient = client;
    stopOnUnload(client);
  }
  return client;
}

/**
 * The page's client as services hand it out: every call goes to the global client of that moment, so a
 * client put in its place while the page runs (a benchmark's wrapper) is the one the views use.
 */
export const pageEngineClient: EngineClientApi = {
  start: () => getEngineClient().start(),
  restart: () => getEngineClient().restart(),
  stop: () => getEngineClient().stop(),
  health: () => getEngineClient().health(),
  predict: (parentA, parentB, traits) => getEngineClient().predict(parentA, parentB, traits),
  historical: (parentA, parentB) => getEngineClient().historical(parentA, parentB),
  rank: (pairs, objectives, weights, limit, options) =>
    getEngineClient().rank(pairs, objectives, weights, limit, options),
  plan: (request) => getEngineClient().plan(request),
  breedingValues: (lineIds, traits) => {
    const client = getEngineClient();
    if (!client.breedingValues) return Promise.reject(new EngineError('IPC_INVALID', 'No breeding values'));
    return client.breedingValues(lineIds, traits);
  },
};

function stopOnUnload(client: EngineClientApi): void {
  if (typeof window === 'undefined') return;
  const onUnload = () => {
    window.removeEventListener('pagehide', onUnload);
    window.removeEventListener('beforeunload', onUnload);
    // The page is going away; nobody is left to wait for the kill.
    void client.stop().catch(() => undefined);
  };
  window.addEventListener('pagehide', onUnload);
  window.addEventListener('beforeunload', onUnload);
}
