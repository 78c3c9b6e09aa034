// What a terminal built from the app's own modules needs against the real back-office: storage
// held in memory with its own database, and the service's answers as the app's API client
// meets them.
import { IDBFactory } from 'fake-indexeddb';
import type { Order, User } from '../lib/types';
import { openKeptDb } from '../sync/keptStore';
import type { OrderFlowEnv } from '../sync/orderFlow';
import type { SyncEnv } from '../sync/syncRunner';
import type { Credentials } from './harness';

/** One storage of a terminal: its local storage and its database. */
export class MemoryStorage {
  private data = new Map<string, string>();
  readonly kept = openKeptDb(new IDBFactory(), null);
  get length() {
    return this.data.size;
  }
  key(index: number) {
    return [...this.data.keys()][index] ?? null;
  }
  getItem(key: string) {
    return this.data.has(key) ? this.data.get(key)! : null;
  }
  setItem(key: string, value: string) {
    this.data.set(key, String(value));
  }
  removeItem(key: string) {
    this.data.delete(key);
  }
}

/** Signs in to the service directly, as the app does, for a terminal's calls. */
export async function signInToService(apiBase: string, who: Credentials): Promise<{ token: string; user: User }> {
  const res = await fetch(`${apiBase}/auth/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(who),
  });
  const body = (await res.json()) as { access_token: string; user: User };
  return { token: body.access_token, user: body.user };
}

/** One call to the service; an answered failure throws with its status and body, as the API client does. */
export async function askService(apiBase: string, token: string, method: string, path: string, body?: unknown): Promise<{ data: unknown }> {
  const res = await fetch(`${apiBase}${path}`, {
    method,
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  let data: unknown = text;
  try {
    data = JSON.parse(text);
  } catch {
    // a text body stays text
  }
  if (!res.ok) throw Object.assign(new Error(`status ${res.status}`), { response: { status: res.status, data } });
  return { data };
}

/** A terminal's calls to the service, through whatever connection it has. */
export type ServiceCall = (method: string, path: string, body?: unknown) => Promise<{ data: unknown }>;

const quiet = { error: () => {}, warn: () => {} };
const noEvents = { dispatchEvent: () => true };
const seg = encodeURIComponent;

/** The order flow of a terminal with this storage, paid in cash, its log and events dropped. */
export function terminalFlowEnv(storage: MemoryStorage, call: ServiceCall, isOnline: () => boolean): OrderFlowEnv {
  const order = (answer: Promise<{ data: unknown }>) => answer as Promise<{ data: Order }>;
  return {
    api: {
      create: (b) => order(call('POST', '/orders', b)),
      findOne: (id) => order(call('GET', `/orders/${seg(id)}`)),
      completePayment: (id, billed) => order(call('POST', `/orders/${seg(id)}/complete-payment`, { paymentMethod: 'CASH', ...billed })),
      transferTable: (id, t) => call('POST', `/orders/${seg(id)}/transfer`, { newTableId: t }),
    },
    queue: { kept: storage.kept, storage, events: noEvents, newId: () => crypto.randomUUID(), now: () => new Date() },
    isOnline,
    log: quiet,
    logOrder: async () => {},
  };
}

/** What the sync runner of a terminal with this storage needs; `now` is the terminal's clock. */
export function terminalSyncEnv(storage: MemoryStorage, call: ServiceCall, isOnline: () => boolean, now = () => new Date()): SyncEnv {
  return {
    api: { call: (c) => call(c.method, c.path, c.body), batch: (calls) => call('POST', '/sync/batch', { calls }) },
    kept: storage.kept,
    storage,
    events: noEvents,
    isOnline,
    log: quiet,
    newId: () => crypto.randomUUID(),
    now,
  };
}
