// What a terminal built from the app's own modules needs against the real back-office: storage
// held in memory with its own database, and the service's answers as the app's API client
// meets them.
import { IDBFactory } from 'fake-indexeddb';
import type { User } from '../lib/types';
import { openKeptDb } from '../sync/keptStore';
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
