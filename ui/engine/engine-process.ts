// The engine process as EngineClient sees it, and its implementation over the host's process commands.
import type { HostClient } from '@/host/host';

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

/**
 * Largest piece of a line sent in one host call, in UTF-16 code units. Each call's text is copied on the
 * page's main thread (in Chromium a request body costs about 100 ms per MiB); a 12 MB line in one call
 * holds it for a long task.
 */
export const WRITE_PIECE = 1 << 18;

/** Cuts `text` into pieces of at most `size` code units, never between the halves of a surrogate pair. */
export function splitForWrite(text: string, size: number = WRITE_PIECE): string[] {
  const pieces: string[] = [];
  let start = 0;
  while (text.length - start > size) {
    let end = start + size;
    const last = text.charCodeAt(end - 1);
    if (last >= 0xd800 && last <= 0xdbff) end -= 1;
    pieces.push(text.slice(start, end));
    start = end;
  }
  pieces.push(text.slice(start));
  return pieces;
}

/**
 * Writes through `send`, one host call per text unless a text is larger than a piece: that one goes in
 * pieces, one call after the other, and texts written meanwhile wait until its last piece is through,
 * so pieces of different lines never interleave on the engine's input.
 */
export function pieceWriter(send: (text: string) => Promise<void>, size: number = WRITE_PIECE) {
  let queue: Promise<void> | undefined;
  // A line cut off after its first piece leaves the engine's input mid-line: nothing written after
  // it could be read as it was meant, so every later write fails as that one did.
  let cutOff: { reason: unknown } | undefined;
  const sendPieces = async (text: string) => {
    if (cutOff) throw cutOff.reason;
    const pieces = splitForWrite(text, size);
    for (let index = 0; index < pieces.length; index += 1) {
      try {
        await send(pieces[index]);
      } catch (reason) {
        if (index > 0) cutOff = { reason };
        throw reason;
      }
    }
  };
  return (text: string): Promise<void> => {
    if (cutOff) return Promise.reject(cutOff.reason);
    if (!queue && text.length <= size) return send(text);
    const written = (queue ?? Promise.resolve()).then(() => sendPieces(text));
    const settled = written.then(
      () => undefined,
      () => undefined,
    );
    queue = settled;
    void settled.then(() => {
      if (queue === settled) queue = undefined;
    });
    return written;
  };
}

/** Reaches the engine through the host's process commands; without a host every launch fails as the host would. */
export function hostProcessLauncher(host: HostClient): EngineProcessLauncher {
  return {
    async spawn(onEvent) {
      const onMessage = (message: unknown) => {
        const event = toProcessEvent(message);
        if (event) onEvent(event);
      };
      const pid = await host.invoke<number>('plugin:shell|spawn', {
        program: ENGINE_PROGRAM,
        args: [],
        options: { sidecar: true },
        onEvent: host.channel(onMessage),
      });
      const write = pieceWriter(async (buffer) => {
        // The line crosses the bridge as itself, not as a JSON string inside the call.
        await host.invoke('plugin:shell|stdin_write', { pid }, { name: 'buffer', text: buffer });
      });
      return {
        pid,
        write,
        async kill() {
          await host.invoke('plugin:shell|kill', { cmd: 'killChild', pid });
        },
      };
    },
  };
}
