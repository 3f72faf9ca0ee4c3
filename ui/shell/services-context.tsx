// Hands the page's services to every view; tests mount the same provider over services of their own.
import { createContext, useContext, type ReactNode } from 'react';
import type { Services } from '@/services/services';

const ServicesContext = createContext<Services | undefined>(undefined);

export function ServicesProvider({ services, children }: { services: Services; children: ReactNode }) {
  return <ServicesContext.Provider value={services}>{children}</ServicesContext.Provider>;
}

export function useServices(): Services {
  const services = useContext(ServicesContext);
  if (!services) throw new Error('useServices requires ServicesProvider');
  return services;
}
