// The engine's wire format: one JSON request per line out, one JSON response per line in.
import type { TraitCode } from '../services/traits';
import { EngineError, type Direction } from './types';

export const PROTOCOL_VERSION = '1.0.0';

export type EngineRequest =
  | { operation: 'metadata' }
  | { operation: 'predict'; parent_a: string; parent_b: string; traits?: readonly TraitCode[] }
  | { operation: 'historical_pair'; parent_a: string; parent_b: string }
  | {
      operation: 'rank';
      candidates: readonly (readonly [string, string])[];
      objectives: Readonly<Record<string, Direction>>;
      weights?: Readonly<Record<string, number>>;
      limit: number;
    };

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
    case 'rank':
      envelope.candidates = request.candidates;
      envelope.objectives = request.objectives;
      if (request.weights !== undefined) envelope.weights = request.weights;
      envelope.limit = request.limit;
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
