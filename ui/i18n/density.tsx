// Current interface density (compact or comfortable), mirrored into the root's data-interface-density.
import {
  createContext,
  useCallback,
  useContext,
  useLayoutEffect,
  useMemo,
  useState,
  type ReactNode,
} from 'react';
import {
  applyInterfaceDensity,
  isInterfaceDensity,
  readInterfaceDensity,
  type InterfaceDensity,
} from './preferences';

export type { InterfaceDensity } from './preferences';

interface DensityContextValue {
  density: InterfaceDensity;
  setDensity: (value: string) => void;
}

const DensityContext = createContext<DensityContextValue | null>(null);

export function InterfaceDensityProvider({ children }: { children: ReactNode }) {
  const [density, setDensityState] = useState<InterfaceDensity>(readInterfaceDensity);

  useLayoutEffect(() => applyInterfaceDensity(density), [density]);

  const setDensity = useCallback((value: string) => {
    if (isInterfaceDensity(value)) setDensityState(value);
  }, []);

  const value = useMemo(() => ({ density, setDensity }), [density, setDensity]);
  return <DensityContext.Provider value={value}>{children}</DensityContext.Provider>;
}

export function useInterfaceDensity(): DensityContextValue {
  const context = useContext(DensityContext);
  if (!context) throw new Error('useInterfaceDensity requires InterfaceDensityProvider');
  return context;
}
