// The engine process as EngineClient sees it, and its implementation over the host's process commands.
import { getHost, hostErrorToError } from '../services/host';

export const ENGINE_PROGRAM = 'binaries/tandura-final-v1';

export type ProcessEvent =
  | { event: 'Stdout'; payload: string }
  | { event: 'Stderr'; payload: string }
  | { event: 'Error'; payload: unknown }
  | { event: 'Terminated'; payload: { code: number | null; signal?: number | null } };

export interface EngineProcess {
  readonly pid: number;
  /** Writes text to the engine's standard input; rejects with the host's error. */
  write(text: string): Promise<void>;
  /** Terminates the engine; rejects with the host's error. */
  kill(): Promise<void>;
}

/** Starts one engine process; events flow to `onEvent` from the moment the launch is asked for. */
export interface EngineProcessLauncher {
  spawn(onEvent: (event: ProcessEvent) => void): Promise<EngineProcess>;
}

/** Any value a host or an event carries, as the text a diagnostic or an error message needs. */
export function describeFailure(value: unknown): string {
  if (typeof value === 'string') return value;
  if (value instanceof Error) return value.message;
  if (value === undefined) return 'undefined';
  try {
    return JSON.stringify(value) ?? String(value);
  } catch {
    return String(value);
  }
}

function toProcessEvent(message: unknown): ProcessEvent | undefined {
  if (typeof message !== 'object' || message === null) return undefined;
  const { event, payload } = message as { event?: unknown; payload?: unknown };
  switch (event) {
    case 'Stdout':
    case 'Stderr':
      return { event, payload: typeof payload === 'string' ? payload : describeFailure(payload) };
    case 'Error':
      return { event, payload };
    case 'Terminated': {
      const code = (payload as { code?: unknown } | null)?.code;
      const signal = (payload as { signal?: unknown } | null)?.signal;
      return {
        event,
        payload: {
          code: typeof code === 'number' ? code : null,
          signal: typeof signal === 'number' ? signal : null,
        },
      };
    }
    default:
      return undefined;
  }
}

/** Reaches the engine through the desktop host; without a host every launch fails as the host would. */
export const hostProcessLauncher: EngineProcessLauncher = {
  async spawn(onEvent) {
    const host = getHost();
    if (!host) throw new Error('The Tandura host is not available.');
    const onMessage = (message: unknown) => {
      const event = toProcessEvent(message);
      if (event) onEvent(event);
    };
    let pid: number;
    try {
      pid = await host.invoke<number>('plugin:shell|spawn', {
        program: ENGINE_PROGRAM,
        args: [],
        options: { sidecar: true },
        onEvent: host.channel(onMessage),
      });
    } catch (reason) {
      throw hostErrorToError(reason);
    }
    return {
      pid,
      async write(text) {
        try {
          await host.invoke('plugin:shell|stdin_write', { pid, buffer: text });
        } catch (reason) {
          throw hostErrorToError(reason);
        }
      },
      async kill() {
        try {
          await host.invoke('plugin:shell|kill', { cmd: 'killChild', pid });
        } catch (reason) {
          throw hostErrorToError(reason);
        }
      },
    };
  },
};
