// Keeps Breed Designer's inputs per programme: reads them once the programme in use is known, then writes every
// change back. A programme switch reloads the page, so each page life serves one programme.
import { useEffect } from 'react';
import { SAMPLE_PROGRAMME_ID } from '@/services/programme-service';
import { useActiveProgramme } from '@/shell/use-active-programme';
import { useViewRef } from '@/shell/use-view-state';
import { readBreedSettings, writeBreedSettings, type BreedSettings } from './breed-settings';

/** The programme the settings belong to; a browser preview shows the sample's data. Undefined until known. */
function useSettingsOwner(): string | undefined {
  const programme = useActiveProgramme();
  if (programme === null) return SAMPLE_PROGRAMME_ID;
  return programme?.id;
}

export function useStoredBreedSettings(current: BreedSettings, apply: (settings: BreedSettings) => void) {
  const owner = useSettingsOwner();
  // In the view-state store, so coming back to the view does not read the stored values over newer ones.
  const loadedFor = useViewRef<string | null>('breed-designer/settings-owner', null);
  const { filters, weights, dtfPriority, maxCandidates, criterion, parentCap } = current;
  useEffect(() => {
    if (owner === undefined) return;
    if (loadedFor.current !== owner) {
      loadedFor.current = owner;
      apply(readBreedSettings(owner));
      return;
    }
    writeBreedSettings(owner, { filters, weights, dtfPriority, maxCandidates, criterion, parentCap });
    // eslint-disable-next-line react-hooks/exhaustive-deps -- `apply` runs only on the first load; it is new each render
  }, [owner, filters, weights, dtfPriority, maxCandidates, criterion, parentCap]);
}
