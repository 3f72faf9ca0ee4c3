// Keeps Breed Designer's inputs per programme across restarts, for the programme's own traits.
import { useMemo } from 'react';
import type { Trait } from '@/programme/traits';
import { useKeptPerProgramme, type KeptInput } from '@/shell/use-kept-per-programme';
import { breedSettingsKey, parseBreedSettings, type BreedSettings } from './breed-settings';

function keptSettings(traits: readonly Trait[]): KeptInput<BreedSettings> {
  return {
    storageKey: breedSettingsKey,
    parse: (stored) => parseBreedSettings(stored, traits),
    loadedKey: 'breed-designer/settings-owner',
  };
}

export function useStoredBreedSettings(
  current: BreedSettings,
  apply: (settings: BreedSettings) => void,
  traits: readonly Trait[],
) {
  const { filters, weights, priorities, maxCandidates, criterion, parentCap } = current;
  const kept = useMemo(
    () => ({ filters, weights, priorities, maxCandidates, criterion, parentCap }),
    [filters, weights, priorities, maxCandidates, criterion, parentCap],
  );
  const input = useMemo(() => keptSettings(traits), [traits]);
  useKeptPerProgramme(input, kept, apply);
}
