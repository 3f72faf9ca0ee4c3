// Root composition, outermost first: theme, interface density, language, then the router with the layout.
import { useState } from 'react';
import { createBrowserRouter, RouterProvider } from 'react-router';
import { InterfaceDensityProvider } from '@/i18n/density';
import { LanguageProvider } from '@/i18n/language';
import { createAppRoutes } from './routes';
import { ThemeProvider } from './theme';
import { TooltipProvider } from './ui/tooltip';

export function App() {
  const [router] = useState(() => createBrowserRouter(createAppRoutes()));
  return (
    <ThemeProvider>
      <InterfaceDensityProvider>
        <LanguageProvider>
          <TooltipProvider>
            <RouterProvider router={router} />
          </TooltipProvider>
        </LanguageProvider>
      </InterfaceDensityProvider>
    </ThemeProvider>
  );
}
