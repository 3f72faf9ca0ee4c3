// EngineClient against a scripted in-memory engine process.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { EngineClient, getEngineClient, rankParentPairs } from './engine-client';
import type { EngineProcess, EngineProcessLauncher, ProcessEvent } from './engine-process';
import { engineMetadataWithTable } from '@/test-support/fake-engine';
import { EngineError } from './types';

type Request = { request_id: string; operation: string; [member: string]: unknown };
type Responder = (request: Request, process: FakeProcess) => void;

function metadata(overrides: Record<string, unknown> = {}) {
  const trait = (units: string, directions: string[]) => ({
    prediction_enabled: true,
    ranking_enabled: true,
    units,
    ranking_directions: directions,
    training_parent_ids: ['A', 'B'],
    model_configuration: { family: 'ridge' },
    known_limitations: [],
  });
  return {
    bundle_version: 'final-v1',
    artifact_version: '2.0.0',
    traits: {
      GY: trait('kg/ha', ['maximize']),
      DTF: trait('days', ['minimize', 'maximize']),
      NO: trait('modified SES IRRI rating points', ['minimize']),
      LB: trait('SES IRRI rating points', ['minimize']),
    },
    ...overrides,
  };
}

function prediction(overrides: Record<string, unknown> = {}) {
  const entry = (value: unknown) => ({ value, units: 'u' });
  return {
    bundle_version: 'final-v1',
    parent_ids: ['A', 'B'],
    predictions: { GY: entry(8500), DTF: entry(97), NO: entry(5), LB: entry(3) },
    is_historical_pair: false,
    ...overrides,
  };
}

function ranking() {
  const entry = {
    value: 8500,
    units: 'kg/ha',
    progeny_sd: 120,
    usefulness: 8710,
    usefulness_direction: 'maximize',
  };
  return {
    bundle_version: 'final-v1',
    objectives: { GY: 'maximize' },
    weights: { GY: 1 },
    criterion: 'mean',
    selected_fraction: 0.1,
    max_uses_per_parent: null,
    eligible_candidate_count: 3,
    candidates: [
      { parent_ids: ['A', 'B'], predictions: { GY: entry }, application_prioritization_score: 0.75 },
    ],
  };
}

class FakeProcess implements EngineProcess {
  readonly requests: Request[] = [];
  readonly lines: string[] = [];
  killed = false;

  constructor(
    readonly pid: number,
    private readonly emit: (event: ProcessEvent) => void,
    private readonly respond: Responder,
  ) {}

  async write(text: string) {
    this.lines.push(text);
    const request = JSON.parse(text) as Request;
    this.requests.push(request);
    // Answer on a later turn, as a real pipe would.
    queueMicrotask(() => this.respond(request, this));
  }

  async kill() {
    this.killed = true;
  }

  send(message: unknown) {
    this.emit({ event: 'Stdout', payload: typeof message === 'string' ? message : JSON.stringify(message) });
  }

  answer(requestId: string, result: unknown) {
    this.send({ protocol_version: '1.0.0', ok: true, request_id: requestId, result });
  }

  exit(code: number | null) {
    this.emit({ event: 'Terminated', payload: { code, signal: null } });
  }
}

/** Launches fake engines; each launch takes the next responder, the last one repeating. */
class FakeLauncher implements EngineProcessLauncher {
  readonly processes: FakeProcess[] = [];

  constructor(private readonly responders: Responder[]) {}

  async spawn(onEvent: (event: ProcessEvent) => void) {
    const respond = this.responders[Math.min(this.processes.length, this.responders.length - 1)];
    const process = new FakeProcess(this.processes.length + 1, onEvent, respond);
    this.processes.push(process);
    return process;
  }
}

/** A healthy engine: valid metadata, and `predict` answered unless told to stay silent. */
const healthy =
  (answers: { predict?: unknown } = {}): Responder =>
  (request, process) => {
    if (request.operation === 'metadata') process.answer(request.request_id, metadata());
    if (request.operation === 'predict' && 'predict' in answers) {
      process.answer(request.request_id, answers.predict);
    }
  };

const exitsAtOnce: Responder = (_request, process) => process.exit(1);
const silent: Responder = () => {};

function settled<T>(promise: Promise<T>) {
  const state: { value?: T; error?: unknown; done: boolean } = { done: false };
  promise.then(
    (value) => Object.assign(state, { value, done: true }),
    (error: unknown) => Object.assign(state, { error, done: true }),
  );
  return state;
}

const failure = (code: string, message: string) => expect.objectContaining({ code, message });

beforeEach(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('EngineClient start-up', () => {
  it('lets concurrent starts share one launch and one metadata answer', async () => {
    const launcher = new FakeLauncher([healthy()]);
    const client = new EngineClient(launcher);
    const answers = await Promise.all([client.start(), client.start(), client.start()]);
    expect(launcher.processes).toHaveLength(1);
    expect(answers[1]).toBe(answers[0]);
    expect(answers[2]).toBe(answers[0]);
    expect(await client.start()).toBe(answers[0]);
  });

  it('retries an engine that exits during its first metadata once after 750 ms, then refuses until restarted', async () => {
    vi.useFakeTimers();
    const launcher = new FakeLauncher([exitsAtOnce, exitsAtOnce, healthy()]);
    const client = new EngineClient(launcher);
    const start = settled(client.start());
    await vi.advanceTimersByTimeAsync(749);
    expect(launcher.processes).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(launcher.processes).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(5000);
    expect(start.error).toEqual(failure('PROCESS_CLOSED', 'Sidecar closed (1)'));
    expect(launcher.processes).toHaveLength(2);

    await expect(client.start()).rejects.toEqual(failure('PROCESS_UNAVAILABLE', 'Explicit restart required'));
    expect(launcher.processes).toHaveLength(2);
    await expect(client.restart()).resolves.toMatchObject({ bundle_version: 'final-v1' });
    expect(launcher.processes).toHaveLength(3);
  });

  it('refuses an incompatible bundle without a second launch and kills its process', async () => {
    vi.useFakeTimers();
    const incompatible: Responder = (request, process) =>
      process.answer(request.request_id, metadata({ artifact_version: '1.9.0' }));
    const launcher = new FakeLauncher([incompatible, healthy()]);
    const client = new EngineClient(launcher);
    const start = settled(client.start());
    await vi.advanceTimersByTimeAsync(5000);
    expect(start.error).toEqual(failure('BUNDLE_INCOMPATIBLE', 'Unsupported metadata'));
    expect(launcher.processes).toHaveLength(1);
    expect(launcher.processes[0].killed).toBe(true);
  });

  it('ends a start with "Startup interrupted" when stopped during the recovery pause, launching nothing more', async () => {
    vi.useFakeTimers();
    const launcher = new FakeLauncher([exitsAtOnce, healthy()]);
    const client = new EngineClient(launcher);
    const start = settled(client.start());
    await vi.advanceTimersByTimeAsync(100);
    await client.stop();
    await vi.advanceTimersByTimeAsync(5000);
    expect(start.error).toEqual(failure('PROCESS_CLOSED', 'Startup interrupted'));
    expect(launcher.processes).toHaveLength(1);
  });

  it('drops metadata whose answer lands in the same turn as a stop', async () => {
    const launcher = new FakeLauncher([silent]);
    const client = new EngineClient(launcher);
    const start = settled(client.start());
    await new Promise((resolve) => setTimeout(resolve, 0));
    launcher.processes[0].answer('tandura-1', metadata());
    void client.stop();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(start.error).toEqual(failure('PROCESS_CLOSED', 'Startup interrupted'));
    await expect(client.start()).rejects.toEqual(failure('PROCESS_UNAVAILABLE', 'Explicit restart required'));
  });

  it('interrupts a start in flight on restart, waits for it, then launches a fresh engine', async () => {
    const launcher = new FakeLauncher([silent, healthy()]);
    const client = new EngineClient(launcher);
    const first = settled(client.start());
    await Promise.resolve();
    const restarted = await client.restart();
    expect(first.error).toBeInstanceOf(EngineError);
    expect(launcher.processes).toHaveLength(2);
    expect(launcher.processes[0].killed).toBe(true);
    expect(await client.start()).toBe(restarted);
  });
});

describe('EngineClient requests', () => {
  it('times a silent request out alone, keeping the engine, its metadata, and ignoring the late answer', async () => {
    vi.useFakeTimers();
    const launcher = new FakeLauncher([healthy()]);
    const client = new EngineClient(launcher);
    const ready = await client.start();
    const slow = settled(client.predict('A', 'B'));
    await vi.advanceTimersByTimeAsync(9999);
    expect(slow.done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(slow.error).toEqual(
      failure('IPC_TIMEOUT', 'Sidecar response timeout; inspect process before retry'),
    );

    const [engine] = launcher.processes;
    engine.answer('tandura-2', prediction());
    expect(await client.start()).toBe(ready);
    const next = client.predict('A', 'B');
    engine.answer('tandura-3', prediction());
    await expect(next).resolves.toMatchObject({ parent_ids: ['A', 'B'] });
    expect(launcher.processes).toHaveLength(1);
  });

  it('settles outstanding requests by their own answers, whatever the order', async () => {
    const launcher = new FakeLauncher([healthy()]);
    const client = new EngineClient(launcher);
    await client.start();
    const first = client.historical('A', 'B');
    const second = client.historical('A', 'C');
    const [engine] = launcher.processes;
    engine.answer('tandura-3', { is_historical_pair: false });
    // A line may come with its carriage return still attached.
    engine.send(
      '{"protocol_version":"1.0.0","ok":true,"request_id":"tandura-2","result":{"is_historical_pair":true}}\r',
    );
    expect(await first).toEqual({ is_historical_pair: true });
    expect(await second).toEqual({ is_historical_pair: false });
  });

  it.each([
    ['a line that is not JSON', 'not json', failure('IPC_INVALID', 'Invalid sidecar JSON')],
    [
      'a missing request_id',
      { protocol_version: '1.0.0', ok: true, result: {} },
      failure('IPC_INVALID', 'Unsupported response version'),
    ],
    [
      'an error without a string message',
      { protocol_version: '1.0.0', ok: false, request_id: 'tandura-2', error: { code: 'SELF_CROSS' } },
      failure('IPC_INVALID', 'Unsupported response version'),
    ],
    [
      'another protocol version',
      { protocol_version: '1.0.1', ok: true, request_id: 'tandura-2', result: {} },
      failure('IPC_INVALID', 'Unsupported response version'),
    ],
    ['a JSON null', 'null', failure('IPC_INVALID', 'Unsupported response version')],
    [
      'an unsolicited engine error',
      { protocol_version: '1.0.0', ok: false, request_id: null, error: { code: 'E_BAD', message: 'broken' } },
      failure('E_BAD', 'broken'),
    ],
  ])('fails everything and forgets the metadata on %s', async (_case, line, expected) => {
    const launcher = new FakeLauncher([healthy()]);
    const client = new EngineClient(launcher);
    await client.start();
    const outstanding = [client.historical('A', 'B'), client.historical('B', 'C')];
    launcher.processes[0].send(line);
    for (const request of outstanding) await expect(request).rejects.toEqual(expected);
    await expect(client.start()).rejects.toEqual(failure('PROCESS_UNAVAILABLE', 'Explicit restart required'));
    expect(launcher.processes[0].killed).toBe(false);
  });

  it.each([
    [
      'an ok answer with a null request_id',
      { protocol_version: '1.0.0', ok: true, request_id: null, result: 1 },
    ],
    ['an empty request_id', { protocol_version: '1.0.0', ok: true, request_id: '', result: 1 }],
    ['an unknown request_id', { protocol_version: '1.0.0', ok: true, request_id: 'tandura-9', result: 1 }],
  ])('ignores %s', async (_case, line) => {
    const launcher = new FakeLauncher([healthy()]);
    const client = new EngineClient(launcher);
    const ready = await client.start();
    const request = settled(client.historical('A', 'B'));
    launcher.processes[0].send(line);
    await Promise.resolve();
    expect(request.done).toBe(false);
    expect(await client.start()).toBe(ready);
  });

  it('rejects an engine error answer alone, with the engine code and message', async () => {
    const launcher = new FakeLauncher([healthy()]);
    const client = new EngineClient(launcher);
    const ready = await client.start();
    const request = client.predict('A', 'A');
    launcher.processes[0].send({
      protocol_version: '1.0.0',
      ok: false,
      request_id: 'tandura-2',
      error: { code: 'SELF_CROSS', message: 'same parent' },
    });
    await expect(request).rejects.toEqual(failure('SELF_CROSS', 'same parent'));
    expect(await client.start()).toBe(ready);
  });

  const entry = (value: unknown) => ({ value, units: 'kg/ha' });
  it.each([
    ['another bundle version', prediction({ bundle_version: 'final-v2' }), undefined],
    ['parent ids that are not an array', prediction({ parent_ids: 'A,B' }), undefined],
    ['no predictions object', prediction({ predictions: undefined }), undefined],
    [
      'a null value',
      prediction({ predictions: { ...prediction().predictions, LB: entry(null) } }),
      undefined,
    ],
    [
      'a value that is text',
      prediction({ predictions: { ...prediction().predictions, NO: entry('5') } }),
      undefined,
    ],
    [
      'a value beyond finite range',
      `{"bundle_version":"final-v1","parent_ids":["A","B"],"predictions":{"GY":{"value":1e400}}}`,
      ['GY'],
    ],
    ['a missing requested trait', prediction({ predictions: { GY: entry(1) } }), ['GY', 'DTF']],
    ['no result at all', null, undefined],
  ])('rejects a prediction with %s as invalid', async (_case, result, traits) => {
    const launcher = new FakeLauncher([healthy()]);
    const client = new EngineClient(launcher);
    await client.start();
    const request = client.predict('A', 'B', traits as ('GY' | 'DTF')[] | undefined);
    const engine = launcher.processes[0];
    if (typeof result === 'string') {
      engine.send(`{"protocol_version":"1.0.0","ok":true,"request_id":"tandura-2","result":${result}}`);
    } else engine.answer('tandura-2', result);
    await expect(request).rejects.toEqual(failure('IPC_INVALID', 'Invalid prediction response'));
  });

  it('accepts a prediction that holds only the requested traits', async () => {
    const launcher = new FakeLauncher([healthy({ predict: prediction({ predictions: { GY: entry(1) } }) })]);
    const client = new EngineClient(launcher);
    await client.start();
    await expect(client.predict('A', 'B', ['GY'])).resolves.toMatchObject({ bundle_version: 'final-v1' });
  });

  it.each([
    ['every modelled trait of the table', { PH: entry(104), CHALK: entry(3.2) }, true],
    ['one of them missing', { PH: entry(104) }, false],
  ])(
    'checks a prediction for all traits against the engine’s own table: %s',
    async (_case, predictions, valid) => {
      // PH and CHALK are modelled, HR is not; none of the sample's four is in the table.
      const respond: Responder = (request, process) => {
        if (request.operation === 'metadata') process.answer(request.request_id, engineMetadataWithTable());
        if (request.operation === 'predict') process.answer(request.request_id, prediction({ predictions }));
      };
      const client = new EngineClient(new FakeLauncher([respond]));
      await client.start();
      const request = client.predict('A', 'B');
      if (valid) await expect(request).resolves.toMatchObject({ predictions });
      else await expect(request).rejects.toEqual(failure('IPC_INVALID', 'Invalid prediction response'));
    },
  );

  it('writes each request as one line with the members in wire order', async () => {
    const launcher = new FakeLauncher([healthy({ predict: prediction() })]);
    const client = new EngineClient(launcher);
    await client.start();
    await client.predict('A', 'B');
    await client.predict('A', 'B', ['GY']);
    const historical = client.historical('A', 'B');
    const rank = client.rank([['A', 'B']], { GY: 'maximize' });
    expect(launcher.processes[0].lines).toEqual([
      '{"protocol_version":"1.0.0","request_id":"tandura-1","operation":"metadata"}\n',
      '{"protocol_version":"1.0.0","request_id":"tandura-2","operation":"predict","parent_a":"A","parent_b":"B"}\n',
      '{"protocol_version":"1.0.0","request_id":"tandura-3","operation":"predict","parent_a":"A","parent_b":"B","traits":["GY"]}\n',
      '{"protocol_version":"1.0.0","request_id":"tandura-4","operation":"historical_pair","parent_a":"A","parent_b":"B"}\n',
      '{"protocol_version":"1.0.0","request_id":"tandura-5","operation":"rank","candidates":[["A","B"]],"objectives":{"GY":"maximize"},"limit":20}\n',
    ]);
    await client.stop();
    await expect(historical).rejects.toEqual(failure('PROCESS_CLOSED', 'Sidecar stopped'));
    await expect(rank).rejects.toEqual(failure('PROCESS_CLOSED', 'Sidecar stopped'));
  });

  it('keeps counting request ids across restarts and ignores lines and exits of the old engine', async () => {
    const launcher = new FakeLauncher([healthy()]);
    const client = new EngineClient(launcher);
    await client.start();
    await client.restart();
    const [oldEngine] = launcher.processes;
    const request = client.historical('A', 'B');
    expect(launcher.processes[1].requests.map((r) => r.request_id)).toEqual(['tandura-2', 'tandura-3']);
    oldEngine.answer('tandura-3', { is_historical_pair: true });
    oldEngine.exit(0);
    launcher.processes[1].answer('tandura-3', { is_historical_pair: false });
    await expect(request).resolves.toEqual({ is_historical_pair: false });
  });

  it('fails every outstanding request when the engine exits, then refuses to start until restarted', async () => {
    const launcher = new FakeLauncher([healthy()]);
    const client = new EngineClient(launcher);
    await client.start();
    const request = client.historical('A', 'B');
    launcher.processes[0].exit(null);
    await expect(request).rejects.toEqual(failure('PROCESS_CLOSED', 'Sidecar closed (null)'));
    await expect(client.start()).rejects.toEqual(failure('PROCESS_UNAVAILABLE', 'Explicit restart required'));
    await expect(client.historical('A', 'B')).rejects.toEqual(
      failure('PROCESS_NOT_STARTED', 'Start the sidecar first'),
    );
  });

  it('reports a failed write as PROCESS_WRITE_FAILED with the host text', async () => {
    const launcher = new FakeLauncher([healthy()]);
    const client = new EngineClient(launcher);
    await client.start();
    launcher.processes[0].write = () => Promise.reject('broken pipe');
    await expect(client.historical('A', 'B')).rejects.toEqual(failure('PROCESS_WRITE_FAILED', 'broken pipe'));
  });

  it('fails a health check on an incompatible bundle but keeps the stored metadata', async () => {
    const launcher = new FakeLauncher([
      (request, process) =>
        process.answer(
          request.request_id,
          request.request_id === 'tandura-1' ? metadata() : metadata({ bundle_version: 'final-v0' }),
        ),
    ]);
    const client = new EngineClient(launcher);
    const ready = await client.start();
    await expect(client.health()).rejects.toEqual(failure('BUNDLE_INCOMPATIBLE', 'Unsupported metadata'));
    expect(await client.start()).toBe(ready);
  });
});

describe('the page client', () => {
  afterEach(() => {
    globalThis.__tanduraClient = undefined;
  });

  it.each([
    [{}, {}],
    [
      { criterion: 'usefulness', selectedFraction: 0.05, maxUsesPerParent: 2 },
      { criterion: 'usefulness', selected_fraction: 0.05, max_uses_per_parent: 2 },
    ],
  ] as const)(
    'ranks a pool as its ids, with the options %j, after starting the engine',
    async (options, wire) => {
      const launcher = new FakeLauncher([
        (request, process) =>
          process.answer(request.request_id, request.operation === 'metadata' ? metadata() : ranking()),
      ]);
      const result = await rankParentPairs(
        new EngineClient(launcher),
        ['A', 'B', 'C'],
        { GY: 'maximize', DTF: 'minimize' },
        { GY: 2, DTF: 1 },
        50,
        options,
      );
      expect(result.candidates[0].parent_ids).toEqual(['A', 'B']);
      expect(launcher.processes[0].lines[1]).toBe(
        JSON.stringify({
          protocol_version: '1.0.0',
          request_id: 'tandura-2',
          operation: 'rank',
          pool: ['A', 'B', 'C'],
          objectives: { GY: 'maximize', DTF: 'minimize' },
          weights: { GY: 2, DTF: 1 },
          limit: 50,
          ...wire,
        }) + '\n',
      );
    },
  );

  it.each([
    ['no candidate list', { candidates: undefined }],
    ['an unknown criterion', { criterion: 'median' }],
    ['a selected fraction above one half', { selected_fraction: 0.6 }],
    ['a cap that is not a whole number', { max_uses_per_parent: 1.5 }],
    ['a row without a score', { candidates: [{ parent_ids: ['A', 'B'], predictions: {} }] }],
    [
      'a negative progeny SD',
      {
        candidates: [
          {
            parent_ids: ['A', 'B'],
            predictions: { GY: { value: 1, units: 'kg/ha', progeny_sd: -1 } },
            application_prioritization_score: 0.5,
          },
        ],
      },
    ],
  ])('refuses a ranking answer with %s', async (_, change) => {
    const launcher = new FakeLauncher([
      (request, process) =>
        process.answer(
          request.request_id,
          request.operation === 'metadata' ? metadata() : { ...ranking(), ...change },
        ),
    ]);
    await expect(rankParentPairs(new EngineClient(launcher), ['A', 'B'], { GY: 'maximize' })).rejects.toEqual(
      failure('IPC_INVALID', 'Invalid ranking response'),
    );
  });

  it('plans through the started engine, and refuses a plan answer it cannot show', async () => {
    let answer: unknown = { plan: { crosses: [] }, frontier: [], eligible_candidate_count: 0 };
    const launcher = new FakeLauncher([
      (request, process) =>
        process.answer(request.request_id, request.operation === 'metadata' ? metadata() : answer),
    ]);
    const client = new EngineClient(launcher);
    await client.start();
    const request = {
      pools: { pool: ['A', 'B'] },
      crosses: 1,
      objectives: { GY: 'maximize' },
      weights: { GY: 1 },
      criterion: 'mean',
    } as const;
    await expect(client.plan(request)).rejects.toEqual(failure('IPC_INVALID', 'Invalid plan response'));
    answer = {
      plan: { crosses: [], gain: 0, coancestry: 0, distinct_parents: 0, uses: [], method: 'exhaustive' },
      frontier: [],
      eligible_candidate_count: 1,
    };
    expect((await client.plan(request)).plan.method).toBe('exhaustive');
    expect(JSON.parse(launcher.processes[0].lines[1])).toMatchObject({ operation: 'plan', pool: ['A', 'B'] });
  });

  it('is created once per page and stops the engine once when the page unloads', () => {
    globalThis.__tanduraClient = undefined;
    const client = getEngineClient();
    expect(getEngineClient()).toBe(client);
    const stop = vi.spyOn(client, 'stop').mockResolvedValue();
    window.dispatchEvent(new Event('beforeunload'));
    window.dispatchEvent(new Event('pagehide'));
    expect(stop).toHaveBeenCalledTimes(1);
  });

  it('cannot start an engine without a host', async () => {
    vi.useFakeTimers();
    globalThis.__tanduraClient = undefined;
    const start = settled(getEngineClient().start());
    await vi.advanceTimersByTimeAsync(750);
    expect(start.error).toMatchObject({ code: 'PROCESS_START_FAILED' });
  });
});
