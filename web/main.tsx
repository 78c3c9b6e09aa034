import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import App from './app/App';
import { loadToken } from './lib/authToken';
import { storeDrawnCopies } from './sync/localCopies';
import './styles/index.css';

// A screen's answer is stored just after its paint; a window closed in between still keeps it.
window.addEventListener('pagehide', storeDrawnCopies);

// The guard reads the token synchronously, so it must be opened before the first render.
void loadToken().then(() => {
  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
});
