// The desktop host's bridge, present only when the page runs inside Tandura (window or serve mode).

export interface TanduraHost {
  /** Calls a named host command; rejects with the command's error value (a plain string for own commands). */
  invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T>;
  /** Registers a callback and returns the token to pass as a channel argument (e.g. `onEvent`). */
  channel(onMessage: (message: unknown) => void): string;
}

declare global {
  interface Window {
    __TANDURA_HOST__?: TanduraHost;
  }
}

export function getHost(): TanduraHost | undefined {
  return typeof window === 'undefined' ? undefined : window.__TANDURA_HOST__;
}

export function isHostMode(): boolean {
  return getHost() !== undefined;
}

/** Turns whatever a host command rejected with into an Error whose message is the host's text. */
export function hostErrorToError(reason: unknown): Error {
  if (reason instanceof Error) return reason;
  if (typeof reason === 'string') return new Error(reason);
  if (reason && typeof reason === 'object' && 'message' in reason) {
    return new Error(String((reason as { message: unknown }).message));
  }
  return new Error(String(reason));
}
