// The engine's wire format: one JSON request per line out, one JSON response per line in.
import type { TraitCode } from '@/programme/traits';
import { planWireMembers } from './plan-wire';
import type { PlanRequest } from './plan-types';
import {
  EngineError,
  type Direction,
  type PredictionEntry,
  type PredictResult,
  type RankCriterion,
  type RankResult,
} from './types';

export const PROTOCOL_VERSION = '1.0.0';

export type EngineRequest =
  | { operation: 'metadata' }
  | { operation: 'predict'; parent_a: string; parent_b: string; traits?: readonly TraitCode[] }
  | { operation: 'historical_pair'; parent_a: string; parent_b: string }
  | { operation: 'plan'; plan: PlanRequest }
  | { operation: 'breeding_values'; line_ids: readonly string[]; traits?: readonly string[] }
  | ({
      operation: 'rank';
      objectives: Readonly<Record<string, Direction>>;
      weights?: Readonly<Record<string, number>>;
      limit: number;
      criterion?: RankCriterion;
      selected_fraction?: number;
      max_uses_per_parent?: number;
      exclude_historical?: boolean;
    } & (
      | { candidates: readonly (readonly [string, string])[]; pool?: never }
      | { pool: readonly string[]; candidates?: never }
    ));

/**
 * Serialises one request as a single line. Members are copied in the wire order whatever order
 * the caller built its object in, because the engine side reads them as an ordered envelope.
 */
export function encodeRequest(requestId: string, request: EngineRequest): string {
  const envelope: Record<string, unknown> = {
    protocol_version: PROTOCOL_VERSION,
    request_id: requestId,
    operation: request.operation,
  };
  switch (request.operation) {
    case 'metadata':
      break;
    case 'predict':
      envelope.parent_a = request.parent_a;
      envelope.parent_b = request.parent_b;
      if (request.traits !== undefined) envelope.traits = request.traits;
      break;
    case 'historical_pair':
      envelope.parent_a = request.parent_a;
      envelope.parent_b = request.parent_b;
      break;
    case 'plan':
      Object.assign(envelope, planWireMembers(request.plan));
      break;
    case 'breeding_values':
      envelope.line_ids = request.line_ids;
      if (request.traits !== undefined) envelope.traits = request.traits;
      break;
    case 'rank':
      if (request.pool !== undefined) envelope.pool = request.pool;
      else envelope.candidates = request.candidates;
      envelope.objectives = request.objectives;
      if (request.weights !== undefined) envelope.weights = request.weights;
      envelope.limit = request.limit;
      if (request.criterion !== undefined) envelope.criterion = request.criterion;
      if (request.selected_fraction !== undefined) envelope.selected_fraction = request.selected_fraction;
      if (request.max_uses_per_parent !== undefined)
        envelope.max_uses_per_parent = request.max_uses_per_parent;
      if (request.exclude_historical !== undefined) envelope.exclude_historical = request.exclude_historical;
      break;
  }
  return JSON.stringify(envelope) + '\n';
}

/** What one standard-output line asks the client to do. */
export type LineOutcome =
  | { kind: 'fail-all'; error: EngineError }
  | { kind: 'settle'; requestId: string; ok: true; result: unknown }
  | { kind: 'settle'; requestId: string; ok: false; error: EngineError }
  | { kind: 'ignore' };

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

/**
 * Reads one response line. Whether the line's process is still current, and whether the named
 * request is still outstanding, are the client's questions; everything else is decided here.
 */
export function readResponseLine(line: string): LineOutcome {
  let message: unknown;
  try {
    message = JSON.parse(line);
  } catch {
    return { kind: 'fail-all', error: new EngineError('IPC_INVALID', 'Invalid sidecar JSON') };
  }
  if (!isEnvelope(message)) {
    return { kind: 'fail-all', error: new EngineError('IPC_INVALID', 'Unsupported response version') };
  }
  const requestId = message.request_id;
  if (requestId === null && message.ok === false) {
    return { kind: 'fail-all', error: new EngineError(message.error.code, message.error.message) };
  }
  if (typeof requestId !== 'string' || requestId === '') return { kind: 'ignore' };
  if (message.ok) return { kind: 'settle', requestId, ok: true, result: message.result };
  return {
    kind: 'settle',
    requestId,
    ok: false,
    error: new EngineError(message.error.code, message.error.message),
  };
}

type Envelope =
  | { ok: true; request_id: string | null; result?: unknown }
  | { ok: false; request_id: string | null; error: { code: string; message: string } };

function isEnvelope(message: unknown): message is Envelope {
  if (!isRecord(message) || Array.isArray(message)) return false;
  if (message.protocol_version !== PROTOCOL_VERSION) return false;
  if (typeof message.ok !== 'boolean') return false;
  // A missing identifier is a broken envelope; null is the engine speaking unprompted.
  if (!('request_id' in message)) return false;
  if (message.request_id !== null && typeof message.request_id !== 'string') return false;
  if (message.ok) return true;
  const error = message.error;
  return isRecord(error) && typeof error.code === 'string' && typeof error.message === 'string';
}

function isFiniteNumber(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

function isDirection(value: unknown): value is Direction {
  return value === 'maximize' || value === 'minimize';
}

function isSpreadUnavailable(value: unknown): boolean {
  return isRecord(value) && typeof value.code === 'string' && typeof value.reason === 'string';
}

/**
 * An entry the views can show: a finite `value`; and the progeny members, where the engine sends them, a
 * finite SD that is not negative, a finite usefulness and a known direction; or both null, with the reason
 * the spread is withheld.
 */
export function isPredictionEntry(entry: unknown): entry is PredictionEntry {
  if (!isRecord(entry) || !isFiniteNumber(entry.value)) return false;
  const withheld = 'spread_unavailable' in entry;
  if (withheld && !isSpreadUnavailable(entry.spread_unavailable)) return false;
  if (withheld && (entry.progeny_sd !== null || entry.usefulness !== null)) return false;
  if (withheld) return !('usefulness_direction' in entry) || isDirection(entry.usefulness_direction);
  if ('progeny_sd' in entry && !(isFiniteNumber(entry.progeny_sd) && entry.progeny_sd >= 0)) return false;
  if ('usefulness' in entry && !isFiniteNumber(entry.usefulness)) return false;
  if ('usefulness_direction' in entry && !isDirection(entry.usefulness_direction)) return false;
  return true;
}

/** A `predict` result naming the bundle, the pair, and an entry for every requested trait. */
export function isPredictResult(result: unknown, traits: readonly string[]): result is PredictResult {
  if (!isRecord(result)) return false;
  const { bundle_version, parent_ids, predictions } = result;
  if (bundle_version !== 'final-v1' || !Array.isArray(parent_ids) || !isRecord(predictions)) return false;
  return traits.every((trait) => isPredictionEntry(predictions[trait]));
}

function isRankedCandidate(candidate: unknown): boolean {
  if (!isRecord(candidate) || !isRecord(candidate.predictions)) return false;
  const ids = candidate.parent_ids;
  return (
    Array.isArray(ids) &&
    ids.length === 2 &&
    ids.every((id) => typeof id === 'string') &&
    Object.values(candidate.predictions).every(isPredictionEntry) &&
    isFiniteNumber(candidate.application_prioritization_score)
  );
}

/** A `rank` result whose rows the views can show and save, with the ranking's own terms as applied. */
export function isRankResult(result: unknown): result is RankResult {
  if (!isRecord(result) || !Array.isArray(result.candidates)) return false;
  const { criterion, selected_fraction: fraction, max_uses_per_parent: cap } = result;
  return (
    typeof result.bundle_version === 'string' &&
    isRecord(result.objectives) &&
    isRecord(result.weights) &&
    isFiniteNumber(result.eligible_candidate_count) &&
    (criterion === 'mean' || criterion === 'usefulness') &&
    isFiniteNumber(fraction) &&
    fraction > 0 &&
    fraction <= 0.5 &&
    (cap === null || (Number.isInteger(cap) && (cap as number) > 0)) &&
    result.candidates.every(isRankedCandidate)
  );
}
