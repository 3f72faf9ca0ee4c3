// A view's input kept per programme across restarts: read once the programme in use is known, then every
// change written back. A programme switch reloads the page, so each page life serves one programme.
import { useEffect } from 'react';
import { readStoredRecord, writeStoredRecord } from '@/preferences/stored-record';
import { SAMPLE_PROGRAMME_ID } from '@/services/programme-service';
import { useActiveProgramme } from './use-active-programme';
import { useViewRef } from './use-view-state';

/** The programme kept inputs belong to; a browser preview shows the sample's data. Undefined until known. */
function useKeptInputsOwner(): string | undefined {
  const programme = useActiveProgramme();
  if (programme === null) return SAMPLE_PROGRAMME_ID;
  return programme?.id;
}

export interface KeptInput<T> {
  /** The local-storage key of one programme's value. */
  storageKey: (programmeId: string) => string;
  /** The stored value checked; whatever does not hold up falls back to its default. */
  parse: (stored: unknown) => T;
  /** The view-state key that says for which programme the value was read, so coming back to a view does not
   *  read the stored value over a newer one. */
  loadedKey: string;
}

/**
 * Reads the kept value into the view (`apply`) once, then keeps `current` on every change. `current` must keep
 * its identity while unchanged (state or a memo), as every new identity is written.
 */
export function useKeptPerProgramme<T>(input: KeptInput<T>, current: T, apply: (value: T) => void): void {
  const owner = useKeptInputsOwner();
  const loadedFor = useViewRef<string | null>(input.loadedKey, null);
  useEffect(() => {
    if (owner === undefined) return;
    if (loadedFor.current !== owner) {
      loadedFor.current = owner;
      apply(input.parse(readStoredRecord(input.storageKey(owner))));
      return;
    }
    writeStoredRecord(input.storageKey(owner), current);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- `apply` runs only on the first load; it is new each render
  }, [owner, current]);
}
