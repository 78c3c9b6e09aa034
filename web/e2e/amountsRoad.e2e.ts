// Coupons and GST rates on the order road against the real back-office: terminals built from
// the app's own order flow, queue and sync runner reopen an order, extend it and complete it
// from the cart, online and offline. Each sequence ends with the service holding the order's
// last bill, paid, to the paisa, and nothing refused.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { BillOrder, CartLine, Category, MenuItem, Order, Restaurant, Table, User } from '../lib/types';
import { billGstRate, cartLinesFromOrder, computeOrderTotals, couponPercentFromOrder, currentOrderIdOf, gstRateOfOrder } from '../lib/pricing';
import { paiseOf } from '../lib/money';
import { COPY_PREFIX, readLocalCopy, writeLocalCopy } from '../sync/localCopies';
import { billedOfCart, completeOrder, loadOrder, placeOrder, type Completed, type OrderFlowEnv, type Placed } from '../sync/orderFlow';
import { createSyncRunner, type SyncRunner } from '../sync/syncRunner';
import { storedDropped, storedQueue } from '../tests/keptFixture';
import { DEMO, startBackoffice, type Backoffice } from './harness';
import { askService, MemoryStorage, signInToService, terminalFlowEnv, terminalSyncEnv } from './terminalKit';

let backoffice: Backoffice;
let staff: { token: string; user: User };
let admin: { token: string; user: User };
let category: Category;
const seg = encodeURIComponent;

type Call = <T = unknown>(method: string, path: string, body?: unknown) => Promise<{ data: T }>;

/** The service as the app's API client meets it: answered failures carry status and body. */
function caller(token: string): Call {
  return async <T,>(method: string, path: string, body?: unknown) => {
    return (await askService(backoffice.apiBase, token, method, path, body)) as { data: T };
  };
}

const rid = () => staff.user.restaurantId!;

/** What the cart loader and the coupon step make of a table's order. */
interface Reopened {
  table: Table;
  all: Table[];
  lines: CartLine[];
  couponCode: string;
  couponPercent: number;
  gstRate: number | null;
}

/** One terminal: its storage, its connection, its copy of the restaurant, its sync runner. */
class Terminal {
  storage = new MemoryStorage();
  online = true;
  runner: SyncRunner;
  flow: OrderFlowEnv;
  restaurant: Restaurant | null = null;
  private call = caller(staff.token);

  constructor() {
    const guarded: Call = (m, p, b) => (this.online ? this.call(m, p, b) : Promise.reject(new Error('Network Error')));
    this.flow = terminalFlowEnv(this.storage, guarded, () => this.online);
    this.runner = createSyncRunner(terminalSyncEnv(this.storage, guarded, () => this.online));
  }

  /** The order screen's lists: the tables and the restaurant, fetched online, the copies offline. */
  async lists(): Promise<Table[]> {
    if (this.online) {
      const { data } = await this.call<Table[]>('GET', `/tables?restaurantId=${seg(rid())}`);
      writeLocalCopy(COPY_PREFIX.tables, rid(), data, this.storage);
      this.restaurant = (await this.call<Restaurant>('GET', `/restaurants/${seg(rid())}`)).data;
      return data;
    }
    return readLocalCopy<Table[]>(COPY_PREFIX.tables, rid(), this.storage) ?? [];
  }

  async reopen(number: string): Promise<Reopened> {
    const all = await this.lists();
    const table = all.find((t) => t.number === number)!;
    const orderId = currentOrderIdOf(table);
    const found = orderId && table.status === 'OCCUPIED' ? await loadOrder(this.flow, rid(), orderId, 'cart') : null;
    if (!found) return { table, all, lines: [], couponCode: '', couponPercent: 0, gstRate: null };
    const couponCode = found.order.couponCode ?? '';
    return {
      table,
      all,
      lines: cartLinesFromOrder(found.order, found.source),
      couponCode,
      couponPercent: couponCode ? couponPercentFromOrder(found.order) : 0,
      gstRate: gstRateOfOrder(found.order),
    };
  }

  /** The cart panel's total for what is reopened. */
  total(cart: Reopened): number {
    return computeOrderTotals(cart.lines, cart.couponPercent, billGstRate({ gstRate: cart.gstRate }, this.restaurant)).total;
  }

  /** Reopens the table, adds the lines (and the coupon, for a new order) and presses the place button. */
  async place(number: string, more: CartLine[], coupon?: { code: string; percent: number }): Promise<BillOrder> {
    const cart = await this.reopen(number);
    const placed: Placed = await placeOrder(this.flow, {
      restaurantId: rid(),
      table: cart.table,
      tables: cart.all,
      user: staff.user,
      restaurant: this.restaurant,
      cart: [...cart.lines, ...more],
      couponCode: coupon?.code ?? cart.couponCode,
      couponPercent: coupon?.percent ?? cart.couponPercent,
      gstRate: cart.gstRate,
    });
    if (placed.mode !== 'online' && placed.mode !== 'offline') throw new Error(`placing: ${JSON.stringify(placed)}`);
    if (placed.mode === 'offline') writeLocalCopy(COPY_PREFIX.tables, rid(), placed.tables, this.storage);
    return placed.bill;
  }

  /** "Complete Order" from the cart panel: the payment names the cart as the panel shows it. */
  async completeFromCart(number: string): Promise<{ done: Completed; shown: number }> {
    const cart = await this.reopen(number);
    const shown = this.total(cart);
    const done = await completeOrder(this.flow, {
      restaurantId: rid(),
      orderId: currentOrderIdOf(cart.table)!,
      tableId: cart.table.id,
      tableName: cart.table.number,
      tables: cart.all,
      billOrder: null,
      billed: billedOfCart(cart.lines, shown),
    });
    if (done.mode === 'offline') writeLocalCopy(COPY_PREFIX.tables, rid(), done.tables, this.storage);
    return { done, shown };
  }
}

async function menuItem(name: string, price: number): Promise<CartLine> {
  const { data } = await caller(admin.token)<MenuItem>('POST', '/menu-items', {
    name,
    price,
    categoryId: category.id,
    image: '🍛',
    isAvailable: true,
    restaurantId: rid(),
  });
  return { id: data.id, name, price: Number(data.price), quantity: 1, category: '', image: '' };
}

async function coupon(code: string, discountPercentage: number) {
  await caller(admin.token)('POST', '/coupons', { code, discountPercentage, restaurantId: rid() });
  return { code, percent: discountPercentage };
}

const setGst = (rate: number) => caller(admin.token)('PATCH', `/restaurants/${seg(rid())}/settings`, { gstPercentage: String(rate) });

/** The service holds the bill: paid, at the amount shown, and the terminal has nothing left to send or refused. */
async function expectPaidAsBilled(t: Terminal, orderId: string, billed: number) {
  const { data: order } = await caller(staff.token)<Order>('GET', `/orders/${seg(orderId)}`);
  expect({ status: order.status, paise: paiseOf(Number(order.finalAmount)) }).toEqual({ status: 'COMPLETED', paise: paiseOf(billed) });
  expect(await storedQueue(t.storage.kept)).toEqual([]);
  expect(await storedDropped(t.storage.kept)).toEqual([]);
}

beforeAll(async () => {
  backoffice = await startBackoffice();
  staff = await signInToService(backoffice.apiBase, DEMO.staff);
  admin = await signInToService(backoffice.apiBase, DEMO.admin);
  const { data } = await caller(staff.token)<Category[]>('GET', `/categories?restaurantId=${seg(rid())}`);
  category = data[0];
});

afterAll(async () => {
  await backoffice?.stop();
});

beforeEach(async () => {
  await setGst(5);
});

describe('coupons and rates on the order road', () => {
  // ₹210 at 33 % comes to 147.735 at 5 %: a half paisa; 1 % of ₹410 read back from the amounts is 0.9999999999999999.
  const cases = [
    { name: '33 % on ₹210', price: 210, percent: 33, code: 'THIRTYTHREE' },
    { name: '1 % on ₹410', price: 410, percent: 1, code: 'ONEPERCENT' },
  ];
  let table = 0;
  const nextTable = () => String((table += 1));

  it.each(cases)('$name online: reopened, extended, reopened again and completed from the cart', async ({ name, price, percent, code }) => {
    const dish = await menuItem(`${name} dish online`, price);
    const side = await menuItem(`${name} side online`, 40);
    const offer = await coupon(`${code}ON`, percent);
    const t = new Terminal();
    const number = nextTable();
    const first = await t.place(number, [dish], offer);
    const reopened = await t.reopen(number);
    expect(reopened.couponPercent).toBe(percent);
    // The cart comes to the service's own amount before anything changes.
    expect(paiseOf(t.total(reopened))).toBe(paiseOf(Number(first.finalAmount)));
    await t.place(number, [side]);
    const { done, shown } = await t.completeFromCart(number);
    expect(done.mode).toBe('online');
    await expectPaidAsBilled(t, String(first.id), shown);
  });

  it.each(cases)('$name offline: reopened offline, extended, completed from the cart and synced', async ({ name, price, percent, code }) => {
    const dish = await menuItem(`${name} dish offline`, price);
    const side = await menuItem(`${name} side offline`, 40);
    const offer = await coupon(`${code}OFF`, percent);
    const t = new Terminal();
    const number = nextTable();
    const first = await t.place(number, [dish], offer);
    // Read online once (as the floor shows it), then the connection goes.
    await t.reopen(number);
    t.online = false;
    const extended = await t.place(number, [side]);
    expect(extended).toMatchObject({ couponPercentage: percent, gstRate: 5 });
    const { done } = await t.completeFromCart(number);
    expect(done.mode).toBe('offline');
    t.online = true;
    await t.runner.runSync();
    await expectPaidAsBilled(t, String(first.id), Number(extended.finalAmount));
  });

  it('an order taxed at 5 % after the rate went to 18 %: its cart stays at 5 % and its payment is taken', async () => {
    const dish = await menuItem('Rate change dish', 210);
    const t = new Terminal();
    const number = nextTable();
    const first = await t.place(number, [dish], await coupon('RATECHANGE', 33));
    await setGst(18);
    const reopened = await t.reopen(number);
    expect({ gstRate: reopened.gstRate, restaurant: Number(t.restaurant?.gstPercentage) }).toEqual({ gstRate: 5, restaurant: 18 });
    const { done, shown } = await t.completeFromCart(number);
    expect(done.mode).toBe('online');
    expect(shown).toBe(147.74);
    await expectPaidAsBilled(t, String(first.id), Number(first.finalAmount));
  });

  it('the same order extended offline after the rate change keeps its 5 % through the sync', async () => {
    const dish = await menuItem('Rate change offline dish', 210);
    const side = await menuItem('Rate change offline side', 40);
    const t = new Terminal();
    const number = nextTable();
    const first = await t.place(number, [dish], await coupon('RATECHANGEOFF', 33));
    await setGst(18);
    await t.reopen(number);
    t.online = false;
    const extended = await t.place(number, [side]);
    // 250 at 33 % off is 167.50; 5 % of it is 8.375, a half paisa: 8.38.
    expect({ rate: extended.gstRate, final: extended.finalAmount }).toEqual({ rate: 5, final: 175.88 });
    expect((await t.completeFromCart(number)).done.mode).toBe('offline');
    t.online = true;
    await t.runner.runSync();
    await expectPaidAsBilled(t, String(first.id), 175.88);
  });
});
