// Provides the active programme's traits, from the running engine's table, to the routed views.
import { useEffect, useState, type ReactNode } from 'react';
import { TraitTableProvider } from '@/programme/trait-table-context';
import { SAMPLE_TRAITS, traitsFromTable, type Trait } from '@/programme/traits';
import { useServices } from './services-context';

/**
 * The traits the engine lists; the sample's four without a host (a browser preview shows the sample's data)
 * and, with a warning, when the engine cannot be asked. Undefined while the engine has not answered.
 */
function useActiveTraits(): readonly Trait[] | undefined {
  const { host, engine } = useServices();
  const [traits, setTraits] = useState<readonly Trait[] | undefined>(
    host.available ? undefined : SAMPLE_TRAITS,
  );
  useEffect(() => {
    if (!host.available) return;
    let live = true;
    engine.start().then(
      (metadata) => {
        if (live) setTraits(traitsFromTable(metadata.trait_table));
      },
      (failure: unknown) => {
        // The start-up gate reports the failure itself; the views then still need a table to lay out.
        console.warn('Tandura trait table', failure);
        if (live) setTraits(SAMPLE_TRAITS);
      },
    );
    return () => {
      live = false;
    };
  }, [host, engine]);
  return traits;
}

/** Shows its children once the active programme's traits are known, with those traits. */
export function ActiveTraitTable({ children }: { children: ReactNode }) {
  const traits = useActiveTraits();
  if (!traits) return null;
  return <TraitTableProvider traits={traits}>{children}</TraitTableProvider>;
}
