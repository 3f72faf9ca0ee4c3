// Root composition, outermost first: the services, theme, interface density, language, then the router with the layout.
import { useState } from 'react';
import { createBrowserRouter, RouterProvider } from 'react-router';
import { InterfaceDensityProvider } from '@/preferences/density';
import { LanguageProvider } from '@/i18n/language';
import type { Services } from '@/services/services';
import { createAppRoutes } from './routes';
import { ServicesProvider } from '@/shell/services-context';
import { ThemeProvider } from '@/preferences/theme';
import { TooltipProvider } from '@/shell/ui/tooltip';

export function App({ services }: { services: Services }) {
  const [router] = useState(() => createBrowserRouter(createAppRoutes()));
  return (
    <ServicesProvider services={services}>
      <ThemeProvider>
        <InterfaceDensityProvider>
          <LanguageProvider>
            <TooltipProvider>
              <RouterProvider router={router} />
            </TooltipProvider>
          </LanguageProvider>
        </InterfaceDensityProvider>
      </ThemeProvider>
    </ServicesProvider>
  );
}
