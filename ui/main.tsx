// Interface entry: styles, window-close handling under the host, then the application into #root.
import { createRoot } from 'react-dom/client';
import { getEngineClient } from '@/engine/engine-client';
import { getHost } from '@/services/host';
import { App } from '@/shell/App';
import { installWindowCloseHandling } from '@/shell/window-close';
import './styles/index.css';

const host = getHost();
if (host) {
  installWindowCloseHandling(host, () => getEngineClient().stop()).catch((error: unknown) =>
    console.error('Tandura', error),
  );
}

createRoot(document.getElementById('root')!).render(<App />);
