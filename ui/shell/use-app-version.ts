// The application's version as the host was built with it: the one version string every page shows.
import type { HostClient } from '@/host/host';
import { useServices } from './services-context';
import { useAnswer } from './use-answer';

export function readAppVersion(host: HostClient): Promise<string> {
  return host.invoke<string>('plugin:app|version');
}

/** The version, undefined until the host has answered (or when it cannot, as in a browser preview). */
export function useAppVersion(): string | undefined {
  // Without a host there is no version to show; About leaves the badge out rather than guess one.
  return useAnswer(useServices().host, readAppVersion);
}
