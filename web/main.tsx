import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import App from './app/App';
import { loadToken } from './lib/authToken';
import './styles/index.css';

// The guard reads the token synchronously, so it must be opened before the first render.
void loadToken().then(() => {
  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
});
