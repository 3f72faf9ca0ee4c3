// Hands the active programme's traits to every view. Without a provider (a part tested on its own) the sample's
// four stand in, as they do for a programme whose engine has not said otherwise.
import { createContext, useContext, useMemo, type ReactNode } from 'react';
import { modelledTraits, SAMPLE_TRAITS, traitByCode, type Trait, type TraitCode } from './traits';

const TraitTableContext = createContext<readonly Trait[]>(SAMPLE_TRAITS);

export function TraitTableProvider({ traits, children }: { traits: readonly Trait[]; children: ReactNode }) {
  return <TraitTableContext.Provider value={traits}>{children}</TraitTableContext.Provider>;
}

/** Every trait of the active programme, in the programme's order. */
export function useTraits(): readonly Trait[] {
  return useContext(TraitTableContext);
}

/** The active programme's traits that have a model, in the programme's order. */
export function useModelledTraits(): readonly Trait[] {
  const traits = useTraits();
  return useMemo(() => modelledTraits(traits), [traits]);
}

export function useTrait(code: TraitCode): Trait | undefined {
  return traitByCode(useTraits(), code);
}
