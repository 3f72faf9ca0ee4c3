// The programme the host has in use, for the header. A switch reloads the page, so reading it once is enough.
import { useEffect, useMemo, useState } from 'react';
import { createProgrammeService, type Programme } from '@/services/programme-service';
import { useServices } from './services-context';

/**
 * The programme in use: undefined until the host has said which (and if it could not say), null without a host
 * (a browser preview, which shows the sample's data).
 */
export function useActiveProgramme(): Programme | null | undefined {
  const { host } = useServices();
  const programmes = useMemo(() => createProgrammeService(host), [host]);
  const [active, setActive] = useState<Programme>();
  useEffect(() => {
    if (!host.available) return;
    let live = true;
    programmes.list().then(
      (list) => {
        if (live) setActive(list.find((programme) => programme.active));
      },
      // Only decoration: the header then names no programme rather than guess one.
      () => {},
    );
    return () => {
      live = false;
    };
  }, [host, programmes]);
  return host.available ? active : null;
}
