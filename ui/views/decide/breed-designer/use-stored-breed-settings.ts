// Keeps Breed Designer's inputs per programme across restarts.
import { useMemo } from 'react';
import { useKeptPerProgramme, type KeptInput } from '@/shell/use-kept-per-programme';
import { breedSettingsKey, parseBreedSettings, type BreedSettings } from './breed-settings';

const KEPT_SETTINGS: KeptInput<BreedSettings> = {
  storageKey: breedSettingsKey,
  parse: parseBreedSettings,
  loadedKey: 'breed-designer/settings-owner',
};

export function useStoredBreedSettings(current: BreedSettings, apply: (settings: BreedSettings) => void) {
  const { filters, weights, dtfPriority, maxCandidates, criterion, parentCap } = current;
  const kept = useMemo(
    () => ({ filters, weights, dtfPriority, maxCandidates, criterion, parentCap }),
    [filters, weights, dtfPriority, maxCandidates, criterion, parentCap],
  );
  useKeptPerProgramme(KEPT_SETTINGS, kept, apply);
}
