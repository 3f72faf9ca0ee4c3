// Window close in host mode: stop the engine first, then destroy the window; repeated requests are ignored.
import type { HostClient } from '@/host/host';

export const CLOSE_REQUESTED_EVENT = 'tandura://close-requested';

export function createCloseRequestHandler(
  stopEngine: () => Promise<unknown>,
  destroyWindow: () => Promise<unknown>,
): () => Promise<void> {
  let closing = false;
  return async () => {
    if (closing) return;
    closing = true;
    try {
      await stopEngine();
    } catch (error) {
      // The window closes whether or not the engine stopped cleanly.
      console.error('Tandura', error);
    }
    try {
      await destroyWindow();
    } catch (error) {
      // Never leave a window that cannot be closed: the next request tries again.
      console.error('Tandura', error);
      closing = false;
    }
  };
}

/** Subscribes to the host's close requests for the window `main`; resolves once the host has the listener. */
export function installWindowCloseHandling(
  host: HostClient,
  stopEngine: () => Promise<unknown>,
): Promise<unknown> {
  const onClose = createCloseRequestHandler(
    () => Promise.resolve().then(stopEngine),
    () => host.invoke('plugin:window|destroy', { label: 'main' }),
  );
  return host.invoke('plugin:event|listen', {
    event: CLOSE_REQUESTED_EVENT,
    target: { kind: 'Window', label: 'main' },
    handler: host.channel(() => void onClose()),
  });
}
