// Interface entry: mounts the application into #root.
import { createRoot } from 'react-dom/client';

createRoot(document.getElementById('root')!).render(<p>Tandura</p>);
