// What Settings loads from the engine and the host, and the guard that keeps engine actions one at a time.
import type { EngineClientApi, EngineMetadata } from '@/engine/types';
import type { HostClient } from '@/host/host';
import { createProgrammeService } from '@/services/programme-service';
import { readAppVersion } from '../use-app-version';

export const BUNDLE_SEGMENTS = ['_internal', 'bundles', 'final-v1'] as const;
/** The host's names for the application configuration and resource directories. */
export const APP_CONFIG_DIRECTORY = 'AppConfig';
export const RESOURCE_DIRECTORY = 'Resource';

export interface SettingsValues {
  metadata: EngineMetadata;
  storageLocation: string;
  bundleLocation: string;
  version: string;
}

/** One load: any failure leaves every value missing. Without a host nothing can be resolved. */
export async function loadSettingsValues(engine: EngineClientApi, host: HostClient): Promise<SettingsValues> {
  const metadata = await engine.start();
  const storageLocation = await host.invoke<string>('plugin:path|resolve_directory', {
    directory: APP_CONFIG_DIRECTORY,
  });
  const resourceDir = await host.invoke<string>('plugin:path|resolve_directory', {
    directory: RESOURCE_DIRECTORY,
  });
  const shipped = await host.invoke<string>('plugin:path|join', {
    paths: [resourceDir, ...BUNDLE_SEGMENTS],
  });
  const version = await readAppVersion(host);
  return { metadata, storageLocation, bundleLocation: (await programmeBundle(host)) ?? shipped, version };
}

/** The bundle of the imported programme in use; undefined for the sample, or a host without programmes. */
async function programmeBundle(host: HostClient): Promise<string | undefined> {
  try {
    const list = await createProgrammeService(host).list();
    return list.find((programme) => programme.active)?.bundle ?? undefined;
  } catch {
    return undefined;
  }
}

export type EngineActionOutcome = { ok: true } | { ok: false; error: unknown } | { ok: 'skipped' };

/**
 * Runs at most one engine action at a time. The flag is plain state, not React state, so a second
 * press within the same frame is refused before any re-render could disable the button.
 */
export class EngineActionGuard {
  private running = false;

  get busy(): boolean {
    return this.running;
  }

  async run(action: () => Promise<unknown>): Promise<EngineActionOutcome> {
    if (this.running) return { ok: 'skipped' };
    this.running = true;
    try {
      await action();
      return { ok: true };
    } catch (error) {
      return { ok: false, error };
    } finally {
      this.running = false;
    }
  }
}
