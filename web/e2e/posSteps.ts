// Steps shared by the order-screen browser tests: driving the screen, and reading the
// service's own records over HTTP to check what it holds.
import type { Browser, Page } from 'playwright-core';
import { beforeAll } from 'vitest';
import { DEMO, liveSuite, openApp, routeOf, signInAndWait, type Credentials, type LiveSuite } from './harness';

/** A call's answer as the app's API client reads it: its status and its JSON (null when empty). */
export interface ServiceAnswer {
  status: number;
  ok: boolean;
  data: unknown;
}

export interface ServiceSession {
  restaurantId: string;
  /** Any call, its answer whatever its status. */
  send(method: string, path: string, body?: unknown): Promise<ServiceAnswer>;
  get<T = unknown>(path: string): Promise<T>;
  post<T = unknown>(path: string, body: unknown): Promise<T>;
}

/** Signs in to the service directly, as the given user, for checking its records. */
export async function serviceSession(apiBase: string, who: Credentials = DEMO.admin): Promise<ServiceSession> {
  const login = await fetch(`${apiBase}/auth/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(who),
  });
  if (!login.ok) throw new Error(`login failed: ${login.status}`);
  const answer = (await login.json()) as { user: { restaurantId: string }; access_token?: string; token?: string };
  const token = answer.access_token || answer.token;
  const send = async (method: string, path: string, body?: unknown): Promise<ServiceAnswer> => {
    const res = await fetch(`${apiBase}${path}`, {
      method,
      headers: { Authorization: `Bearer ${token}`, ...(body === undefined ? {} : { 'Content-Type': 'application/json' }) },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await res.text();
    return { status: res.status, ok: res.ok, data: text ? JSON.parse(text) : null };
  };
  const call = async <T>(method: string, path: string, body?: unknown): Promise<T> => {
    const answered = await send(method, path, body);
    if (!answered.ok) throw new Error(`${method} ${path}: ${answered.status} ${JSON.stringify(answered.data)}`);
    return answered.data as T;
  };
  return {
    restaurantId: answer.user.restaurantId,
    send,
    get: (path) => call('GET', path),
    post: (path, body) => call('POST', path, body),
  };
}

export interface ServiceSuite extends LiveSuite {
  readonly service: ServiceSession;
}

/** A live suite whose service session, signed in as `who`, is ready before the file's first test. */
export function serviceSuite(who: Credentials = DEMO.admin, extraArgs: string[] = []): ServiceSuite {
  const suite = liveSuite(extraArgs) as LiveSuite & { service: ServiceSession };
  beforeAll(async () => {
    suite.service = await serviceSession(suite.office.apiBase, who);
  });
  return suite;
}

export interface ServiceTable {
  id: string;
  number: string;
  status: string;
  currentOrderId?: string | null;
}

export interface ServiceOrder {
  id: string;
  billNumber: number | string;
  status: string;
  tableId?: string;
  table?: { number?: string };
  couponCode?: string | null;
  totalAmount: number;
  discountAmount: number;
  taxAmount: number;
  finalAmount: number;
  items: Array<{ menuItemId: string; quantity: number; menuItem?: { name?: string }; menuItemName?: string }>;
}

export async function serviceTables(session: ServiceSession): Promise<ServiceTable[]> {
  return session.get<ServiceTable[]>(`/tables?restaurantId=${encodeURIComponent(session.restaurantId)}`);
}

export async function serviceOrders(session: ServiceSession): Promise<ServiceOrder[]> {
  return session.get<ServiceOrder[]>(`/orders?restaurantId=${encodeURIComponent(session.restaurantId)}`);
}

export async function serviceTable(session: ServiceSession, number: string): Promise<ServiceTable> {
  const table = (await serviceTables(session)).find((t) => t.number === number);
  if (!table) throw new Error(`no table ${number} in the service`);
  return table;
}

/** Item name → quantity of an order, as the service holds it. */
export function itemCounts(order: ServiceOrder): Record<string, number> {
  const counts: Record<string, number> = {};
  for (const item of order.items) {
    const name = item.menuItem?.name ?? item.menuItemName ?? item.menuItemId;
    counts[name] = (counts[name] ?? 0) + item.quantity;
  }
  return counts;
}

/** A signed-in page on the order-taking screen, with its table picker open. */
export async function openPos(browser: Browser, who: Credentials = DEMO.staff): Promise<Page> {
  const page = await openApp(browser);
  await signInAndWait(page, who);
  // Staff land on the order screen; others get there through the sidebar.
  if (routeOf(page) !== '/pos') await page.getByRole('link', { name: 'POS Order' }).click();
  await page.getByRole('heading', { name: 'Select a Table' }).waitFor();
  return page;
}

export async function pickTable(page: Page, number: string): Promise<void> {
  await page.getByTestId(`table-tile-${number}`).click();
}

export async function addItem(page: Page, name: string, times = 1): Promise<void> {
  const card = page.getByTestId('menu-card').filter({ hasText: name });
  for (let i = 0; i < times; i++) await card.click();
}

export function bill(page: Page) {
  return page.getByTestId('bill-document');
}

/** The text of the bill's row that holds `label`. */
export async function billRow(page: Page, label: string): Promise<string> {
  const row = bill(page).locator('div.flex', { hasText: label }).last();
  return (await row.textContent()) ?? '';
}

export async function cartLineCount(page: Page): Promise<number> {
  return page.getByTestId('cart-line').count();
}

/** Accepts every confirmation and records every alert text. */
export function answerDialogs(page: Page): string[] {
  const alerts: string[] = [];
  page.on('dialog', (dialog) => {
    if (dialog.type() === 'alert') alerts.push(dialog.message());
    void dialog.accept();
  });
  return alerts;
}

export async function readStorage<T = unknown>(page: Page, key: string): Promise<T | null> {
  const text = await page.evaluate((k) => localStorage.getItem(k), key);
  return text === null ? null : (JSON.parse(text) as T);
}

/** Leaves the order screen and comes back, so it loads its lists again. */
export async function reenterPos(page: Page): Promise<void> {
  const picker = page.getByRole('heading', { name: 'Select a Table' });
  if (await picker.isVisible()) await page.getByRole('button', { name: 'Close' }).click();
  await page.getByRole('link', { name: 'Settings' }).click();
  await page.getByRole('link', { name: 'POS Order' }).click();
  await page.getByRole('heading', { name: 'Select a Table' }).waitFor();
}

/** Places the cart for an empty table and goes back to the screen from the draft bill. */
export async function placeFor(page: Page, table: string, items: string[]): Promise<string> {
  await pickTable(page, table);
  for (const item of items) await addItem(page, item);
  await page.getByRole('button', { name: 'Place Order' }).click();
  const number = (await billRow(page, 'BILL NO: #')).replace(/^BILL NO: #(\S+?)CASHIER.*$/, '$1');
  await bill(page).getByRole('button', { name: 'Go Back' }).click();
  return number;
}

/** Completes the selected occupied table's order from the cart panel, leaving the final bill open. */
export async function completeFromCart(page: Page, table: string): Promise<void> {
  await page.getByRole('button', { name: /^(Table .* \(Change\)|Select Table \(Choose\))$/ }).click();
  await pickTable(page, table);
  await page.getByRole('button', { name: 'Add More Order' }).click();
  await page.getByRole('button', { name: 'Complete & Print Bill' }).click();
  await bill(page).getByText('STATUS: PAID / FINAL').waitFor();
}

/** What the page's terminal database holds: the queue, the order records, the id map or the refused changes. */
export type KeptPart = 'queue' | 'orders' | 'idMap' | 'dropped';

export async function readKept<T = unknown>(page: Page, part: KeptPart): Promise<T> {
  return page.evaluate(async (which) => {
    const db = await new Promise<IDBDatabase>((resolve, reject) => {
      const opening = indexedDB.open('plovani-offline');
      opening.onsuccess = () => resolve(opening.result);
      opening.onerror = () => reject(opening.error);
    });
    try {
      if (!db.objectStoreNames.contains('kv')) return which === 'dropped' ? [] : [];
      const ask = <R>(store: string, get: (s: IDBObjectStore) => IDBRequest<R>) =>
        new Promise<R>((resolve, reject) => {
          const req = get(db.transaction(store, 'readonly').objectStore(store));
          req.onsuccess = () => resolve(req.result);
          req.onerror = () => reject(req.error);
        });
      if (which === 'queue') return ask('queue', (s) => s.getAll());
      if (which === 'idMap') return ask('idMap', (s) => s.getAll());
      if (which === 'dropped') return (await ask('kv', (s) => s.get('dropped'))) ?? [];
      const orders = (await ask('orders', (s) => s.getAll())) as Array<{ seq: number; order: unknown }>;
      return orders.sort((x, y) => x.seq - y.seq).map((o) => o.order);
    } finally {
      db.close();
    }
  }, part) as Promise<T>;
}

export async function queueLength(page: Page): Promise<number> {
  return (await readKept<unknown[]>(page, 'queue')).length;
}
