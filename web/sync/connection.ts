// Whether the terminal counts as online: the web platform reports a network AND the service
// answered the last call. A call that got no answer (a network failure or a time-out, not an
// HTTP error status) turns it offline exactly like the platform's `offline` event; from then
// on the service is asked at an interval, and its first answer turns the terminal online again.
// A read the user started (an export's page, a report) waits longer, and its time-out is not
// reported here (`userStarted` in the API client): a slow answer is still an answer coming.
import { api, observeServiceAnswers } from '../api/client';

export const PROBE_INTERVAL_MS = 5000;
const PROBE_TIMEOUT_MS = 4000;

export type ConnectionListener = (online: boolean) => void;

export interface ConnectionEnv {
  platformOnline: () => boolean;
  /** Asks the service for anything; its answer (or none) is reported through `answered`/`noAnswer`. */
  probe: () => Promise<unknown>;
  setInterval: (run: () => void, ms: number) => number;
  clearInterval: (id: number) => void;
}

export interface Connection {
  isOnline: () => boolean;
  /** The service answered a call, whatever its status. */
  answered: () => void;
  /** A call got no answer. */
  noAnswer: () => void;
  /** The platform's `online` or `offline` event. */
  platformChanged: () => void;
  subscribe: (listener: ConnectionListener) => () => void;
}

export function createConnection(env: ConnectionEnv): Connection {
  let serviceAnswers = true;
  let timer: number | null = null;
  let probing = false;
  const listeners = new Set<ConnectionListener>();
  const current = () => env.platformOnline() && serviceAnswers;
  let shown = current();

  async function probe(): Promise<void> {
    if (probing) return;
    probing = true;
    try {
      await env.probe();
    } catch {
      // the outcome is reported through the client's observer
    } finally {
      probing = false;
    }
  }

  function settle(): void {
    const wanted = env.platformOnline() && !serviceAnswers;
    if (wanted && timer === null) timer = env.setInterval(() => void probe(), PROBE_INTERVAL_MS);
    if (!wanted && timer !== null) {
      env.clearInterval(timer);
      timer = null;
    }
    const now = current();
    if (now === shown) return;
    shown = now;
    for (const listener of [...listeners]) listener(now);
  }

  return {
    isOnline: current,
    answered: () => {
      serviceAnswers = true;
      settle();
    },
    noAnswer: () => {
      serviceAnswers = false;
      settle();
    },
    platformChanged: () => {
      settle();
      // The network is back but the service was silent when last asked: ask it now.
      if (env.platformOnline() && !serviceAnswers) void probe();
    },
    subscribe: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

function browserConnection(): Connection {
  const connection = createConnection({
    // Outside a browser (the order-road checks run the flow in Node) there is no platform flag.
    platformOnline: () => typeof navigator === 'undefined' || navigator.onLine,
    probe: () => api.get('/system-settings', { timeout: PROBE_TIMEOUT_MS }),
    setInterval: (run, ms) => Number(setInterval(run, ms)),
    clearInterval: (id) => clearInterval(id),
  });
  observeServiceAnswers(connection);
  if (typeof window !== 'undefined') {
    window.addEventListener('online', connection.platformChanged);
    window.addEventListener('offline', connection.platformChanged);
  }
  return connection;
}

export const connection: Connection = browserConnection();

/** Every online/offline decision of the app. */
export const isOnline = (): boolean => connection.isOnline();
