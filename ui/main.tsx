// Interface entry: styles, window-close handling under the host, then the application into #root.
import { createRoot } from 'react-dom/client';
import { pageServices } from '@/services/services';
import { App } from '@/app/App';
import { installWindowCloseHandling } from '@/shell/window-close';
import './styles/index.css';

const services = pageServices();
if (services.host.available) {
  installWindowCloseHandling(services.host, () => services.engine.stop()).catch((error: unknown) =>
    console.error('Tandura', error),
  );
}

createRoot(document.getElementById('root')!).render(<App services={services} />);
