// The one way the interface reaches the desktop host: a client over the page's bridge whose failures are HostErrors.

/**
 * One string argument carried beside a call's JSON instead of inside it: the host receives it as the
 * argument `name`, and neither side escapes or parses its text (an engine request line crosses as itself).
 */
export interface RawArgument {
  name: string;
  text: string;
}

/** The bridge the host places on the page before any script runs; its presence is the host-mode flag. */
export interface TanduraHost {
  /** Calls a named host command; rejects with the command's error value. */
  invoke<T = unknown>(cmd: string, args?: Record<string, unknown>, raw?: RawArgument): Promise<T>;
  /** Registers a callback and returns the token to pass as a channel argument (e.g. `onEvent`). */
  channel(onMessage: (message: unknown) => void): string;
}

declare global {
  interface Window {
    __TANDURA_HOST__?: TanduraHost;
  }
}

/** The page's bridge, or undefined in a plain browser preview. */
export function pageBridge(): TanduraHost | undefined {
  return typeof window === 'undefined' ? undefined : window.__TANDURA_HOST__;
}

export const HOST_UNAVAILABLE_MESSAGE = 'The Tandura host is not available.';
/** The code of a HostError raised because no host is behind the page. */
export const HOST_UNAVAILABLE = 'unavailable';

/**
 * A failed host command. Own commands fail with a plain message (no code); the SQL facility fails with a
 * code such as `unique_violation` beside SQLite's message; a page without a host fails with `unavailable`.
 */
export class HostError extends Error {
  constructor(
    readonly command: string,
    message: string,
    readonly code?: string,
    options?: { cause?: unknown },
  ) {
    super(message, options);
    this.name = 'HostError';
  }
}

export function isHostError(value: unknown, code?: string): value is HostError {
  return value instanceof HostError && (code === undefined || value.code === code);
}

function describe(value: unknown): string {
  if (typeof value === 'string') return value;
  try {
    return JSON.stringify(value) ?? String(value);
  } catch {
    return String(value);
  }
}

/** Whatever `command` rejected with, as a HostError: a string, a `{code, message}` value or a thrown Error. */
export function toHostError(command: string, reason: unknown): HostError {
  if (reason instanceof HostError) return reason;
  if (typeof reason === 'string') return new HostError(command, reason);
  if (reason instanceof Error) return new HostError(command, reason.message, undefined, { cause: reason });
  if (typeof reason === 'object' && reason !== null) {
    const { code, message } = reason as { code?: unknown; message?: unknown };
    const text = typeof message === 'string' ? message : describe(reason);
    return new HostError(command, text, typeof code === 'string' ? code : undefined);
  }
  return new HostError(command, describe(reason));
}

export interface HostClient {
  /** False in a plain browser preview: every call then fails with the code `unavailable`. */
  readonly available: boolean;
  /** Calls a host command, with `raw` as one more argument carried as text; rejects with a HostError. */
  invoke<T = unknown>(command: string, args?: Record<string, unknown>, raw?: RawArgument): Promise<T>;
  /** Registers a callback for a command's events and returns the token naming it in that command's arguments. */
  channel(onMessage: (message: unknown) => void): string;
}

/** A client over `bridge`; services get one of these, never the global bridge. */
export function createHostClient(bridge: TanduraHost | undefined): HostClient {
  if (!bridge) {
    const unavailable = (command: string) =>
      new HostError(command, HOST_UNAVAILABLE_MESSAGE, HOST_UNAVAILABLE);
    return {
      available: false,
      invoke: (command) => Promise.reject(unavailable(command)),
      // No event can ever arrive; the command that would carry the token fails instead.
      channel: () => '',
    };
  }
  return {
    available: true,
    async invoke<T>(command: string, args?: Record<string, unknown>, raw?: RawArgument) {
      try {
        return await (raw === undefined
          ? bridge.invoke<T>(command, args)
          : bridge.invoke<T>(command, args, raw));
      } catch (reason) {
        throw toHostError(command, reason);
      }
    },
    channel: (onMessage) => bridge.channel(onMessage),
  };
}

let pageClient: HostClient | undefined;

/** The page's client, made once: whether a host is present is decided when the page loads. */
export function pageHostClient(): HostClient {
  pageClient ??= createHostClient(pageBridge());
  return pageClient;
}
