// The programme the host has in use, for the header. A switch reloads the page, so reading it once is enough.
import type { HostClient } from '@/host/host';
import { createProgrammeService, type Programme } from '@/services/programme-service';
import { useServices } from './services-context';
import { useAnswer } from './use-answer';

// Only decoration: on failure the header names no programme rather than guess one.
function readActiveProgramme(host: HostClient): Promise<Programme | undefined> | undefined {
  if (!host.available) return undefined;
  return createProgrammeService(host)
    .list()
    .then((list) => list.find((programme) => programme.active));
}

/**
 * The programme in use: undefined until the host has said which (and if it could not say), null without a host
 * (a browser preview, which shows the sample's data).
 */
export function useActiveProgramme(): Programme | null | undefined {
  const { host } = useServices();
  const active = useAnswer(host, readActiveProgramme);
  return host.available ? active : null;
}
