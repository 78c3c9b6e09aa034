// Terminals built from the app's own order flow, queue and sync runner against the real
// back-office, whose answer to one call is replaced by something that is not the answer (JSON
// of another shape, an empty body, a page), before or after the service made the call. Each
// row ends with the service holding the order's last bill once the queue has run.
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import type { BillOrder, CartLine, MenuItem, Order, Restaurant, Table, User } from '../lib/types';
import type { OrderFlowEnv } from '../sync/orderFlow';
import { storedQueue } from '../tests/keptFixture';
import { DEMO, startBackoffice, type Backoffice } from './harness';
import { askService, MemoryStorage, signInToService, terminalFlowEnv, terminalSyncEnv } from './terminalKit';

type Flow = typeof import('../sync/orderFlow');
type Runner = typeof import('../sync/syncRunner');

/** The body that answers one call in place of the service's, and whether the service made it first. */
interface Replacement {
  call: RegExp;
  body: string;
  reached: boolean;
}

let office: Backoffice;
let flow: Flow;
let runnerModule: Runner;
let token: string;
let user: User;
let restaurant: Restaurant;
let menu: Map<string, MenuItem>;

const seg = encodeURIComponent;

/** The service as the app's API client meets it; a replaced answer's body reaches the caller as text. */
function call(replace: () => Replacement | null) {
  return async (method: string, path: string, body?: unknown): Promise<{ data: unknown }> => {
    const replacement = replace();
    const replaced = replacement && replacement.call.test(`${method} ${path}`) ? replacement : null;
    if (replaced && !replaced.reached) return { data: replaced.body };
    const { data } = await askService(office.apiBase, token, method, path, body);
    return { data: replaced ? replaced.body : data };
  };
}

/** One terminal: its own storage and database, its flow and its sync runner. */
function terminal() {
  const storage = new MemoryStorage();
  const kept = storage.kept;
  let replacement: Replacement | null = null;
  const send = call(() => replacement);
  const env: OrderFlowEnv = { ...terminalFlowEnv(storage, send, () => true), unanswered: vi.fn() };
  const runner = runnerModule.createSyncRunner(terminalSyncEnv(storage, send, () => true));
  return {
    env,
    runner,
    kept,
    replace: (r: Replacement | null) => (replacement = r),
    async tables(): Promise<Table[]> {
      return (await send('GET', `/tables?restaurantId=${seg(user.restaurantId!)}`)).data as Table[];
    },
  };
}

const line = (name: string, quantity: number): CartLine => {
  const item = menu.get(name)!;
  return { id: item.id, name, price: Number(item.price), quantity, category: '', image: '' };
};

async function place(t: ReturnType<typeof terminal>, number: string, cart: CartLine[]) {
  const tables = await t.tables();
  const table = tables.find((x) => x.number === number)!;
  return flow.placeOrder(t.env, { restaurantId: user.restaurantId!, table, tables, user, restaurant, cart, couponCode: '', couponPercent: 0 });
}

/** The service's order behind a bill (an offline bill carries the id the order was made with). */
async function serviceOrder(bill: BillOrder): Promise<Order> {
  return (await call(() => null)('GET', `/orders/${seg(String(bill.id))}`)).data as Order;
}

const counts = (items: Order['items']) => Object.fromEntries((items ?? []).map((i) => [i.menuItemId, i.quantity]));

beforeAll(async () => {
  office = await startBackoffice();
  flow = await import('../sync/orderFlow');
  runnerModule = await import('../sync/syncRunner');
  ({ token, user } = await signInToService(office.apiBase, DEMO.staff));
  const send = call(() => null);
  restaurant = (await send('GET', `/restaurants/${seg(user.restaurantId!)}`)).data as Restaurant;
  const items = (await send('GET', `/menu-items?restaurantId=${seg(user.restaurantId!)}`)).data as MenuItem[];
  menu = new Map(items.map((m) => [m.name, m]));
});

afterAll(async () => {
  await office?.stop();
});

describe('a placement answered with something that is not the order', () => {
  it.each([
    { name: 'JSON of another shape, after the service made it', table: '1', body: '{"success":true}', reached: true },
    { name: 'an empty body, the service never asked', table: '2', body: '', reached: false },
    { name: "a portal's page, after the service made it", table: '3', body: '<html><body>Accept the terms</body></html>', reached: true },
  ])('$name: queued as the same order and edit, then held once at its bill', async ({ table, body, reached }) => {
    const t = terminal();
    t.replace({ call: /^POST \/orders$/, body, reached });
    const placed = await place(t, table, [line('Paneer Tikka', 2), line('Masala Chai', 1)]);
    expect(placed).toMatchObject({ mode: 'offline', unanswered: true });
    if (placed.mode !== 'offline') return;
    expect(t.env.unanswered).toHaveBeenCalledTimes(1);
    expect((await storedQueue(t.kept)).map((e) => e.type)).toEqual(['CREATE_ORDER']);

    t.replace(null);
    await t.runner.runSync();
    expect(await storedQueue(t.kept)).toEqual([]);
    const held = await serviceOrder(placed.bill);
    expect([counts(held.items), held.finalAmount, held.status]).toEqual([
      counts(placed.bill.items.map((i) => ({ ...i, menuItemId: i.menuItemId ?? i.id }))),
      expect.closeTo(placed.bill.finalAmount, 6),
      'PENDING',
    ]);
    const atTable = (await t.tables()).find((x) => x.number === table)!;
    expect(atTable.currentOrderId).toBe(held.id);
  });
});

describe('a payment answered with something that is not that order, completed', () => {
  it.each([
    { name: 'the order still open, after the service recorded it', table: '4', body: 'open', reached: true },
    { name: 'JSON of another shape, the service never asked', table: '5', body: '{"success":true}', reached: false },
  ])('$name: queued at its bill, then recorded once', async ({ table, body, reached }) => {
    const t = terminal();
    const placed = await place(t, table, [line('Veg Biryani', 1)]);
    if (placed.mode !== 'online') throw new Error(`placing ${placed.mode}`);
    const tables = await t.tables();
    const seat = tables.find((x) => x.number === table)!;
    const open = JSON.stringify(await serviceOrder(placed.bill));
    t.replace({ call: /^POST \/orders\/[^/]+\/complete-payment$/, body: body === 'open' ? open : body, reached });
    const done = await flow.completeOrder(t.env, {
      restaurantId: user.restaurantId!, orderId: String(placed.bill.id), tableId: seat.id, tableName: table, tables,
      billOrder: placed.bill, billed: flow.billedOf(placed.bill),
    });
    expect(done).toMatchObject({ mode: 'offline', unanswered: true, finalBill: { status: 'COMPLETED', finalAmount: placed.bill.finalAmount } });
    expect((await storedQueue(t.kept)).map((e) => e.type)).toEqual(['COMPLETE_PAYMENT']);

    t.replace(null);
    await t.runner.runSync();
    expect(await storedQueue(t.kept)).toEqual([]);
    const paid = await serviceOrder(placed.bill);
    expect([paid.status, paid.finalAmount]).toEqual(['COMPLETED', placed.bill.finalAmount]);
    expect((await t.tables()).find((x) => x.number === table)!.status).toBe('EMPTY');
  });
});
