// Interface density: compact or comfortable, mirrored into the root's data-interface-density.
import { createPreference, type PreferenceRule } from './stored-preference';

export type InterfaceDensity = 'compact' | 'comfortable';

export const DENSITY: PreferenceRule<InterfaceDensity> = {
  key: 'tandura-interface-density',
  values: ['compact', 'comfortable'],
  fallback: 'comfortable',
  show: (density) => document.documentElement.setAttribute('data-interface-density', density),
};

const density = createPreference(DENSITY, {
  provider: 'InterfaceDensityProvider',
  hook: 'useInterfaceDensity',
});

export const InterfaceDensityProvider = density.Provider;

export function useInterfaceDensity(): { density: InterfaceDensity; setDensity: (value: string) => void } {
  const { value, setValue } = density.usePreference();
  return { density: value, setDensity: setValue };
}
