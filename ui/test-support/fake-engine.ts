// The engine behind a fake host's process commands: each request line is answered by the test's script.
import { PROTOCOL_VERSION } from '@/engine/protocol';
import type { EngineMetadata, EngineTraitEntry } from '@/engine/types';
import type { FakeHost } from './fake-host';

export interface EngineRequestLine {
  request_id: string;
  operation: string;
  [member: string]: unknown;
}

/** Throw one from an answer to make the engine refuse the request with this code. */
export class EngineRefusal {
  constructor(
    readonly code: string,
    readonly message: string = code,
  ) {}
}

/** Gives the result of one request (or a promise of it); throwing an EngineRefusal answers with an error. */
export type EngineAnswer = (request: EngineRequestLine) => unknown;

export type EngineScript = Partial<
  Record<'metadata' | 'predict' | 'historical_pair' | 'rank' | 'plan' | 'breeding_values', EngineAnswer>
>;

const trait = (units: string, directions: string[], parents: string[]) => ({
  prediction_enabled: true,
  ranking_enabled: true,
  units,
  ranking_directions: directions,
  training_pair_count: 812,
  training_parent_count: parents.length,
  training_parent_ids: parents,
  model_configuration: { family: 'ridge' },
  known_limitations: [],
});

/** Metadata the capability check accepts: `parents` are every trait's training parents, or each trait's own. */
export function engineMetadata(
  parents: string[] | Partial<Record<'GY' | 'DTF' | 'NO' | 'LB', string[]>> = [],
  overrides: Partial<EngineMetadata> = {},
): EngineMetadata {
  const of = (code: 'GY' | 'DTF' | 'NO' | 'LB') => (Array.isArray(parents) ? parents : (parents[code] ?? []));
  return {
    bundle_version: 'final-v1',
    artifact_version: '2.0.0',
    input_markers: 20000,
    source_dataset: 'Simulated rice breeding programme (not real data)',
    review_status: 'engineering release candidate',
    historical_pair_registry: { pair_count: 4321 },
    traits: {
      GY: trait('kg/ha', ['maximize'], of('GY')),
      DTF: trait('days', ['minimize', 'maximize'], of('DTF')),
      NO: trait('modified SES IRRI rating points', ['minimize'], of('NO')),
      LB: trait('SES IRRI rating points', ['minimize'], of('LB')),
    },
    ...overrides,
  };
}

/** A programme of other traits than the sample's: PH in cm (either direction), CHALK (a 1–9 rating), HR (not modelled). */
export const OTHER_TRAIT_TABLE: EngineTraitEntry[] = [
  {
    code: 'PH',
    name: 'Plant height',
    unit: 'cm',
    decimals: 0,
    directions: ['minimize', 'maximize'],
    kind: 'continuous',
    modelled: true,
  },
  {
    code: 'CHALK',
    name: 'Chalk score',
    unit: '1-9 score',
    decimals: 1,
    directions: ['minimize'],
    kind: 'rating',
    scale: { min: 1, max: 9 },
    modelled: true,
  },
  {
    code: 'HR',
    name: 'Head rice',
    unit: '%',
    decimals: 1,
    directions: ['maximize'],
    kind: 'continuous',
    modelled: false,
    not_modelled_reason: 'only 3 lines with records; at least 8 are needed',
  },
];

/** Metadata of an engine serving `table`: capabilities for each modelled trait, each with `parents`. */
export function engineMetadataWithTable(
  table: EngineTraitEntry[] = OTHER_TRAIT_TABLE,
  parents: string[] = [],
  overrides: Partial<EngineMetadata> = {},
): EngineMetadata {
  const modelled = table.filter((entry) => entry.modelled);
  return engineMetadata([], {
    traits: Object.fromEntries(
      modelled.map((entry) => [entry.code, trait(entry.unit, [...entry.directions], parents)]),
    ),
    trait_table: table,
    ...overrides,
  });
}

export interface FakeEngine {
  /** Every request the engine read, in order. */
  readonly requests: EngineRequestLine[];
  /** Replaces the answer to one operation from now on. */
  answer(operation: keyof EngineScript, answer: EngineAnswer): void;
}

/** Makes `host` start an engine that answers by `script`; `metadata` defaults to `engineMetadata()`. */
export function withFakeEngine(host: FakeHost, script: EngineScript = {}): FakeEngine {
  const answers: EngineScript = {
    metadata: () => engineMetadata(),
    // As an engine from before it: views then show what they can without the model's values.
    breeding_values: () => {
      throw new EngineRefusal('OPERATION_UNKNOWN', 'unknown operation: breeding_values');
    },
    ...script,
  };
  const requests: EngineRequestLine[] = [];
  let channel = '';
  let pending = '';

  const send = (line: object) => host.emit(channel, { event: 'Stdout', payload: JSON.stringify(line) });
  const respond = (request: EngineRequestLine) => {
    const envelope = { protocol_version: PROTOCOL_VERSION, request_id: request.request_id };
    const answer = answers[request.operation as keyof EngineScript];
    // A later turn, as a pipe would deliver it; a promise that never settles leaves the request unanswered.
    Promise.resolve()
      .then(() => (answer ? answer(request) : undefined))
      .then(
        (result) => send({ ...envelope, ok: true, result }),
        (failure: unknown) => {
          if (!(failure instanceof EngineRefusal)) throw failure;
          send({ ...envelope, ok: false, error: { code: failure.code, message: failure.message } });
        },
      );
  };

  host.handle('plugin:shell|spawn', (args) => {
    channel = String(args.onEvent);
    return 4242;
  });
  host.handle('plugin:shell|stdin_write', (args) => {
    pending += String(args.buffer);
    let end: number;
    while ((end = pending.indexOf('\n')) >= 0) {
      const request = JSON.parse(pending.slice(0, end)) as EngineRequestLine;
      pending = pending.slice(end + 1);
      requests.push(request);
      respond(request);
    }
    return null;
  });
  host.handle('plugin:shell|kill', () => {
    host.emit(channel, { event: 'Terminated', payload: { code: null, signal: 9 } });
    return null;
  });
  return {
    requests,
    answer: (operation, answer) => void (answers[operation] = answer),
  };
}
