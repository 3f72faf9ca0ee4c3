// The programme the host has in use, for the header; undefined while unknown or without a host. A switch
// reloads the page, so reading it once is enough.
import { useEffect, useMemo, useState } from 'react';
import { createProgrammeService, type Programme } from '@/services/programme-service';
import { useServices } from './services-context';

export function useActiveProgramme(): Programme | undefined {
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
      // Only decoration: the header keeps the sample's name.
      () => {},
    );
    return () => {
      live = false;
    };
  }, [host, programmes]);
  return active;
}
