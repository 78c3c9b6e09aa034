// The offline road of an order against the real back-office: terminals built from the app's
// own order flow, queue and sync runner (each with its own storage), driven through sequences
// of placing, losing the connection, losing answers, reloading and syncing. Every sequence
// ends the same way: the service holds, for each order, exactly the lines and amount of the
// last bill printed for it, and every payment made offline is recorded once.
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import type { BillOrder, CartLine, MenuItem, Order, Table, User } from '../lib/types';
import type { OrderFlowEnv } from '../sync/orderFlow';
import type { ReplayCall, SyncRunner } from '../sync/syncRunner';
import { storedEntries, writeQueueChange } from '../sync/offlineQueue';
import { storedDropped, storedIdMap, storedQueue } from '../tests/keptFixture';
import { DEMO, startBackoffice, type Backoffice } from './harness';
import { askService, MemoryStorage, signInToService, terminalFlowEnv, terminalSyncEnv } from './terminalKit';

type Flow = typeof import('../sync/orderFlow');
type Runner = typeof import('../sync/syncRunner');
type Copies = typeof import('../sync/localCopies');
type Pricing = typeof import('../lib/pricing');

let backoffice: Backoffice;
let flow: Flow;
let copies: Copies;
let pricing: Pricing;
let staff: { token: string; user: User };
let admin: { token: string; user: User };
let menu: Map<string, MenuItem>;
/** Every bill printed in the running sequence, in the order printed, whichever terminal printed it. */
let billLog: BillOrder[] = [];

interface Answer {
  data: unknown;
}
type Call = (method: string, path: string, body?: unknown) => Promise<Answer>;

/** The service as the app's API client meets it: answered failures carry status and body. */
function caller(token: string, loseAnswer: (method: string, path: string, body: unknown) => boolean = () => false): Call {
  return async (method, path, body) => {
    const answer = await askService(backoffice.apiBase, token, method, path, body);
    // The service has done it; the terminal never hears so, as the API client reports it.
    if (loseAnswer(method, path, body)) throw Object.assign(new Error('Network Error'), { isAxiosError: true, request: {} });
    return answer;
  };
}

const seg = encodeURIComponent;

/** One terminal: its storage, its connection, its last bill per order, its sync runner. */
class Terminal {
  storage = new MemoryStorage();
  online = true;
  /** Requests whose answer the next sends lose, by "METHOD path-prefix". */
  losing = new Set<string>();
  runner: SyncRunner;
  flow: OrderFlowEnv;
  /** The GST rate in this terminal's copy of the restaurant. */
  gst = 5;
  /** How far this terminal's clock is off. */
  clockOffsetMs = 0;
  private call: Call;

  constructor(runnerModule: Runner, storage?: MemoryStorage) {
    if (storage) this.storage = storage;
    this.call = caller(staff.token, (method, path, body) => {
      // A batch's answer is lost with any of its calls'.
      const names = path === '/sync/batch' ? (body as { calls: ReplayCall[] }).calls.map((c) => `${c.method} ${c.path}`) : [`${method} ${path}`];
      const key = [...this.losing].find((k) => names.some((name) => name.startsWith(k)));
      if (key) this.losing.delete(key);
      return key !== undefined;
    });
    const offline = () => Promise.reject(new Error('no connection'));
    const guarded = (fn: Call): Call => (m, p, b) => (this.online ? fn(m, p, b) : offline());
    const call = guarded(this.call);
    this.flow = terminalFlowEnv(this.storage, call, () => this.online);
    this.runner = runnerModule.createSyncRunner(terminalSyncEnv(this.storage, call, () => this.online, () => new Date(Date.now() + this.clockOffsetMs)));
  }

  /** The table list as the order screen loads it: fetched and kept online, the copy offline. */
  async tables(): Promise<Table[]> {
    const rid = staff.user.restaurantId!;
    if (this.online) {
      const { data } = await this.call('GET', `/tables?restaurantId=${seg(rid)}`);
      copies.writeLocalCopy(copies.COPY_PREFIX.tables, rid, data, this.storage);
      return data as Table[];
    }
    return copies.readLocalCopy<Table[]>(copies.COPY_PREFIX.tables, rid, this.storage) ?? [];
  }

  private keepTables(tables: Table[]) {
    copies.writeLocalCopy(copies.COPY_PREFIX.tables, staff.user.restaurantId, tables, this.storage);
  }

  /** A terminal that has shown its floor once online, as any terminal has before it goes offline. */
  static async open(runnerModule: Runner, storage?: MemoryStorage): Promise<Terminal> {
    const t = new Terminal(runnerModule, storage);
    await t.tables();
    return t;
  }

  async table(number: string): Promise<{ table: Table; all: Table[] }> {
    const all = await this.tables();
    return { table: all.find((t) => t.number === number)!, all };
  }

  /** What the cart loader puts in the cart for a table: its order, as this terminal can know it. */
  async cart(table: Table): Promise<{ lines: CartLine[]; coupon: { code: string; percent: number }; gstRate: number | null }> {
    const orderId = pricing.currentOrderIdOf(table);
    if (table.status !== 'OCCUPIED' || !orderId) return { lines: [], coupon: { code: '', percent: 0 }, gstRate: null };
    const found = await flow.loadOrder(this.flow, staff.user.restaurantId, orderId, 'cart');
    if (!found) return { lines: [], coupon: { code: '', percent: 0 }, gstRate: null };
    const lines = pricing.cartLinesFromOrder(found.order, found.source);
    const code = found.order.couponCode ?? '';
    const gstRate = pricing.gstRateOfOrder(found.order);
    return { lines, coupon: { code, percent: code ? pricing.couponPercentFromOrder(found.order) : 0 }, gstRate };
  }

  /** Picks a table, applies the change to its cart and presses the place button. */
  async tryPlace(number: string, change: (lines: CartLine[]) => CartLine[], couponCode?: string, couponPercent?: number) {
    const { table, all } = await this.table(number);
    const cart = await this.cart(table);
    const placed = await flow.placeOrder(this.flow, {
      restaurantId: staff.user.restaurantId!,
      table,
      tables: all,
      user: staff.user,
      restaurant: { id: staff.user.restaurantId!, name: 'x', gstPercentage: this.gst },
      cart: change(cart.lines),
      couponCode: couponCode ?? cart.coupon.code,
      couponPercent: couponPercent ?? cart.coupon.percent,
      gstRate: cart.gstRate,
    });
    if (placed.mode === 'online' || placed.mode === 'offline') billLog.push(placed.bill);
    if (placed.mode === 'online') await this.tables();
    else if (placed.mode === 'offline') this.keepTables(placed.tables);
    return placed;
  }

  async place(number: string, change: (lines: CartLine[]) => CartLine[], couponCode?: string, couponPercent?: number) {
    const placed = await this.tryPlace(number, change, couponCode, couponPercent);
    if (placed.mode !== 'online' && placed.mode !== 'offline') throw new Error(`placing ${placed.mode}`);
    return placed.bill;
  }

  /** The bill a waiter previews and hands over, as the floor screen reads it. */
  async preview(number: string): Promise<BillOrder> {
    const { table } = await this.table(number);
    const found = await flow.loadOrder(this.flow, staff.user.restaurantId, pricing.currentOrderIdOf(table)!, 'preview');
    return { ...found!.order, tableName: table.number, isDraft: true };
  }

  /** Completes the table's order; `shown` is the bill the guest was given (the preview), if any. */
  async tryComplete(number: string, shown: BillOrder | null = null) {
    const { table, all } = await this.table(number);
    const orderId = pricing.currentOrderIdOf(table)!;
    const done = await flow.completeOrder(this.flow, {
      restaurantId: staff.user.restaurantId!, orderId, tableId: table.id, tableName: table.number, tables: all,
      billOrder: shown, billed: shown ? flow.billedOf(shown) : null,
    });
    if (done.mode === 'online' || done.mode === 'offline') billLog.push(done.finalBill);
    if (done.mode === 'online') await this.tables();
    return done;
  }

  async complete(number: string, shown: BillOrder | null = null) {
    const done = await this.tryComplete(number, shown);
    if (done.mode !== 'online' && done.mode !== 'offline') throw new Error(`completion ${done.mode}`);
    return done.finalBill;
  }

  /** Rewrites this terminal's queued times, as if its orders had been taken `agoMs` before its clock's now. */
  async backdateQueue(agoMs: number) {
    const at = new Date(Date.now() + this.clockOffsetMs - agoMs).toISOString();
    await this.storage.kept.change(async (tx) => {
      const before = await storedEntries(tx);
      const next = before.map(({ entry }) => {
        const payload = { ...entry.payload };
        if ('placedAt' in payload) payload.placedAt = at;
        if ('paidAt' in payload) payload.paidAt = at;
        return { ...entry, payload };
      });
      writeQueueChange(tx, before, next);
    });
  }

  sync() {
    return this.runner.runSync();
  }
}

const line = (name: string, quantity = 1): CartLine => {
  const item = menu.get(name)!;
  return { id: item.id, name, price: Number(item.price), quantity, category: '', image: '' };
};
const add = (name: string, quantity = 1) => (lines: CartLine[]) => {
  const found = lines.find((l) => l.name === name);
  if (!found) return [...lines, line(name, quantity)];
  return lines.map((l) => (l === found ? { ...l, quantity: l.quantity + quantity } : l)).filter((l) => l.quantity > 0);
};

const adminCall = () => caller(admin.token);
/** Quantities per menu item and unit price: two lines of one item at two prices stay two. */
const lines = (items: Array<{ menuItemId?: string; id?: string; quantity: number; price?: unknown }> | undefined) => {
  const counted: Record<string, number> = {};
  for (const i of items ?? []) {
    const key = `${i.menuItemId ?? i.id}@${Number(i.price ?? 0).toFixed(2)}`;
    counted[key] = (counted[key] ?? 0) + Number(i.quantity);
  }
  return Object.fromEntries(Object.entries(counted).sort());
};

/** For every order billed, the service holds the lines and amount of its last bill; each payment once. */
async function expectServiceMatchesLastBills() {
  const staffCall = caller(staff.token);
  const last = new Map<string, BillOrder>();
  for (const bill of billLog) {
    // Offline bills carry the id the order was made with: the service must know it by that too.
    const { data } = await staffCall('GET', `/orders/${seg(String(bill.id))}`);
    last.set((data as Order).id, bill);
  }
  for (const [serviceId, bill] of last) {
    const { data } = await staffCall('GET', `/orders/${seg(serviceId)}`);
    const order = data as Order;
    expect({ lines: lines(order.items), final: order.finalAmount, status: order.status }).toEqual({
      lines: lines(bill.items as Array<{ menuItemId?: string; quantity: number }>),
      final: expect.closeTo(Number(bill.finalAmount), 6),
      status: bill.isFinalBill ? 'COMPLETED' : 'PENDING',
    });
  }
  const { data } = await adminCall()('GET', `/orders?restaurantId=${seg(staff.user.restaurantId!)}`);
  const paidNow = (data as Order[]).filter((o) => o.status === 'COMPLETED' && last.has(o.id)).map((o) => o.id).sort();
  const billedPaid = [...last].filter(([, b]) => b.isFinalBill).map(([id]) => id).sort();
  expect(paidNow).toEqual(billedPaid);
  expect(paidNow.length).toBe(new Set(paidNow).size);
}

async function freshRunnerModule(): Promise<Runner> {
  vi.resetModules();
  return import('../sync/syncRunner');
}

beforeAll(async () => {
  backoffice = await startBackoffice();
  flow = await import('../sync/orderFlow');
  copies = await import('../sync/localCopies');
  pricing = await import('../lib/pricing');
  staff = await signInToService(backoffice.apiBase, DEMO.staff);
  admin = await signInToService(backoffice.apiBase, DEMO.admin);
  const { data } = await caller(staff.token)('GET', `/menu-items?restaurantId=${seg(staff.user.restaurantId!)}`);
  menu = new Map((data as MenuItem[]).map((m) => [m.name, m]));
});

afterAll(async () => {
  await backoffice?.stop();
});

/** Each sequence starts on a clean floor: every open order paid online, so every table is free. */
async function clearFloor() {
  billLog = [];
  const { data } = await adminCall()('GET', `/orders?restaurantId=${seg(staff.user.restaurantId!)}`);
  for (const o of data as Order[]) {
    if (o.status === 'PENDING') await caller(staff.token)('POST', `/orders/${seg(o.id)}/complete-payment`, { paymentMethod: 'CASH' });
  }
}

describe('the offline road of an order', () => {
  const sequences: Array<{ name: string; run: (runner: Runner) => Promise<unknown> }> = [
    {
      name: 'placed online, extended offline on a table picked offline, completed offline: no line doubled, the whole bill',
      run: async (r) => {
        const a = await Terminal.open(r);
        await a.place('1', add('Paneer Tikka'));
        a.online = false;
        await a.place('1', add('Veg Spring Roll'));
        const bill = await a.complete('1');
        expect(bill?.items).toHaveLength(2);
        a.online = true;
        await a.sync();
        return [a];
      },
    },
    {
      name: 'made offline and changed while its first send was under way: the second send replaces the first',
      run: async (r) => {
        const a = await Terminal.open(r);
        a.online = false;
        await a.place('2', add('Veg Biryani'));
        a.online = true;
        const send = a.sync();
        a.online = false;
        await a.place('2', add('Veg Biryani', 2));
        a.online = true;
        await send;
        await a.sync();
        return [a];
      },
    },
    {
      name: 'a payment queued under the offline id after the id map was cleared still reaches its order',
      run: async (r) => {
        const a = await Terminal.open(r);
        a.online = false;
        await a.place('3', add('Butter Chicken'));
        a.online = true;
        await a.sync();
        expect(await storedIdMap(a.storage.kept)).toEqual([]);
        a.online = false;
        await a.complete('3');
        a.online = true;
        await a.sync();
        expect(await storedQueue(a.storage.kept)).toEqual([]);
        return [a];
      },
    },
    {
      name: 'two pages of one storage syncing at once: each order and payment once',
      run: async () => {
        const shared = new MemoryStorage();
        const a = await Terminal.open(await freshRunnerModule(), shared);
        const b = await Terminal.open(await freshRunnerModule(), shared);
        a.online = b.online = false;
        await a.place('4', add('Butter Naan', 2));
        await a.place('5', add('Masala Chai'));
        await a.complete('4');
        a.online = b.online = true;
        await Promise.all([a.sync(), b.sync()]);
        await a.sync();
        return [a, b];
      },
    },
    {
      name: 'a lost answer on every send: sent again, taken once',
      run: async (r) => {
        const a = await Terminal.open(r);
        a.online = false;
        await a.place('6', add('Fresh Lime Soda', 3));
        await a.complete('6');
        a.online = true;
        a.losing.add('POST /orders');
        await a.sync();
        a.losing.add('POST /orders/');
        await a.sync();
        await a.sync();
        expect(await storedQueue(a.storage.kept)).toEqual([]);
        return [a];
      },
    },
    {
      name: 'a reload in the middle of the queue: the new page goes on where the old one stopped',
      run: async (r) => {
        const a = await Terminal.open(r);
        a.online = false;
        await a.place('7', add('Paneer Tikka'));
        await a.complete('7');
        a.online = true;
        a.losing.add('POST /orders/');
        await a.sync();
        const reloaded = await Terminal.open(await freshRunnerModule(), a.storage);
        await reloaded.sync();
        return [reloaded];
      },
    },
    {
      name: 'a line reduced and a line removed offline: the service follows',
      run: async (r) => {
        const a = await Terminal.open(r);
        await a.place('8', (l) => add('Butter Naan', 3)(add('Masala Chai')(l)));
        a.online = false;
        await a.place('8', (l) => add('Masala Chai', -1)(add('Butter Naan', -1)(l)));
        a.online = true;
        await a.sync();
        return [a];
      },
    },
    {
      name: 'lines placed online from another terminal between two offline sends stay',
      run: async (r) => {
        const a = await Terminal.open(r);
        const b = await Terminal.open(r);
        await a.place('1', add('Paneer Tikka'));
        a.online = false;
        await a.place('1', add('Veg Spring Roll'));
        a.online = true;
        await a.sync();
        await b.place('1', add('Butter Naan'));
        a.online = false;
        await a.place('1', add('Masala Chai'));
        a.online = true;
        await a.sync();
        const { data } = await caller(staff.token)('GET', `/orders/${seg(String(billLog[0].id))}`);
        expect(lines((data as Order).items)).toEqual(
          lines([line('Paneer Tikka'), line('Veg Spring Roll'), line('Butter Naan'), line('Masala Chai')]),
        );
        // No bill printed so far knew every line (b's did not know a's last one): the waiter's
        // preview, read online, is the bill the guest gets, and it must hold all four.
        const { table } = await a.table('1');
        const preview = await flow.loadOrder(a.flow, staff.user.restaurantId, pricing.currentOrderIdOf(table)!, 'preview');
        billLog.push(preview!.order);
        return [a, b];
      },
    },
  ];

  it.each(sequences)('$name', async ({ run }) => {
    await clearFloor();
    await run(await import('../sync/syncRunner'));
    await expectServiceMatchesLastBills();
  });

  it('a paid order whose coupon and menu item were deleted before the replay is recorded as billed', async () => {
    await clearFloor();
    const a = await Terminal.open(await import('../sync/syncRunner'));
    const rid = staff.user.restaurantId!;
    const { data: coupon } = await adminCall()('POST', '/coupons', { code: 'GONE15', discountPercentage: 15, restaurantId: rid });
    const { data: item } = await adminCall()('POST', '/menu-items', {
      name: 'Seasonal Soup', price: 130, categoryId: (menu.get('Paneer Tikka') as MenuItem & { categoryId: string }).categoryId, image: '🥣', isAvailable: true, restaurantId: rid,
    });
    menu.set('Seasonal Soup', item as MenuItem);
    a.online = false;
    await a.place('2', add('Seasonal Soup', 2), 'GONE15', 15);
    await a.complete('2');
    await adminCall()('DELETE', `/coupons/${seg((coupon as { id: string }).id)}`);
    await adminCall()('DELETE', `/menu-items/${seg((item as { id: string }).id)}`);
    a.online = true;
    await a.sync();
    expect(await storedDropped(a.storage.kept)).toEqual([]);
    await expectServiceMatchesLastBills();
  });

  it('an order made offline for a table another terminal has since seated is refused, kept, and lands once sent again', async () => {
    await clearFloor();
    const r = await import('../sync/syncRunner');
    const dropped = await import('../sync/droppedEntries');
    const a = await Terminal.open(r);
    const b = await Terminal.open(r);
    await a.tables();
    a.online = false;
    await a.place('3', add('Veg Biryani'));
    await a.complete('3');
    await b.place('3', add('Butter Chicken'));
    a.online = true;
    await a.sync();
    const kept = await dropped.readDropped(a.storage.kept);
    expect(kept.map((d) => [d.entry.type, d.status])).toEqual([['CREATE_ORDER', 409], ['COMPLETE_PAYMENT', 404]]);
    // b's guests leave; a's waiter sends the two again.
    await b.complete('3');
    for (const d of kept) await dropped.sendAgain(d.entry.id, a.storage.kept, { dispatchEvent: () => true });
    await a.sync();
    expect(await dropped.readDropped(a.storage.kept)).toEqual([]);
    await expectServiceMatchesLastBills();
  });
});

/** The service's own record of an order, by any id it goes by. */
async function serviceOrder(id: string): Promise<Order & { createdAt: string; completedAt: string }> {
  const { data } = await caller(staff.token)('GET', `/orders/${seg(id)}`);
  return data as Order & { createdAt: string; completedAt: string };
}

async function setServiceGst(rate: number) {
  const rid = staff.user.restaurantId!;
  const { data } = await adminCall()('GET', `/restaurants/${seg(rid)}`);
  const r = data as { name: string };
  await adminCall()('PATCH', `/restaurants/${seg(rid)}/settings`, { name: r.name, gstPercentage: String(rate), gst_percentage: String(rate) });
}

/** Drops a bill that the service refused (and the terminal shows as not sent) from the bills to match. */
function refusedBill(bill: BillOrder | undefined) {
  billLog = billLog.filter((b) => b !== bill);
}

function notSent(t: Terminal) {
  return storedDropped(t.storage.kept);
}

describe('an order is what its bill showed, whatever the other terminals did', () => {
  const paneer = 250 * 1.05;

  const sequences: Array<{ name: string; run: (runner: Runner) => Promise<void> }> = [
    {
      name: 'paid offline at one amount while another terminal extended it: refused, visible, nothing recorded',
      run: async (r) => {
        const a = await Terminal.open(r);
        const b = await Terminal.open(r);
        await a.place('1', add('Paneer Tikka'));
        await b.preview('1');
        b.online = false;
        const paid = await b.complete('1');
        expect(Number(paid.finalAmount)).toBeCloseTo(paneer, 6);
        await a.place('1', add('Butter Chicken'));
        b.online = true;
        await b.sync();
        expect((await notSent(b)).map((d) => [d.entry.type, d.status, d.message])).toEqual([
          ['COMPLETE_PAYMENT', 409, 'This order now comes to ₹598.50, not the ₹262.50 billed'],
        ]);
        refusedBill(paid);
      },
    },
    {
      name: 'online, finalized from a preview another terminal has since extended: refused with both amounts, the bill as it stands',
      run: async (r) => {
        const a = await Terminal.open(r);
        const b = await Terminal.open(r);
        await a.place('2', add('Paneer Tikka'));
        const shown = await b.preview('2');
        await a.place('2', add('Butter Chicken'));
        const done = await b.tryComplete('2', shown);
        expect(done).toMatchObject({ mode: 'refused', message: 'This order now comes to ₹598.50, not the ₹262.50 billed' });
        expect(done.mode === 'refused' && Number(done.current?.finalAmount)).toBeCloseTo(598.5, 6);
      },
    },
    {
      name: 'an offline edit sent after another terminal moved the order: the move stands',
      run: async (r) => {
        const a = await Terminal.open(r);
        const b = await Terminal.open(r);
        await a.place('3', add('Paneer Tikka'));
        await b.preview('3');
        b.online = false;
        await b.place('3', add('Butter Naan'));
        const { table: target } = await a.table('6');
        const orderId = pricing.currentOrderIdOf((await a.table('3')).table)!;
        expect(await flow.transferOrder(a.flow, orderId, target)).toEqual({ outcome: 'moved' });
        b.online = true;
        await b.sync();
        expect((await serviceOrder(orderId)).tableId).toBe(target.id);
        const floor = await a.tables();
        expect(floor.find((t) => t.number === '3')?.status).toBe('EMPTY');
        expect(floor.find((t) => t.number === '6')?.status).toBe('OCCUPIED');
      },
    },
    {
      name: 'two windows: paid in one offline, the other cannot extend it; the service records what was paid',
      run: async () => {
        const shared = new MemoryStorage();
        const w1 = await Terminal.open(await freshRunnerModule(), shared);
        const w2 = await Terminal.open(await freshRunnerModule(), shared);
        await w1.place('4', add('Paneer Tikka'));
        const held = await w2.table('4');
        w1.online = w2.online = false;
        await w1.complete('4');
        // The second window still holds the table as it was before the payment.
        const placed = await flow.placeOrder(w2.flow, {
          restaurantId: staff.user.restaurantId!, table: held.table, tables: held.all, user: staff.user,
          restaurant: { id: staff.user.restaurantId!, name: 'x', gstPercentage: 5 },
          cart: [line('Paneer Tikka'), line('Butter Naan')], couponCode: '', couponPercent: 0,
        });
        expect(placed).toEqual({ mode: 'refused', message: 'This order has already been paid' });
        w1.online = w2.online = true;
        await w2.sync();
      },
    },
    {
      name: 'a coupon made again at another percentage before the replay: recorded at the percentage billed',
      run: async (r) => {
        const rid = staff.user.restaurantId!;
        const { data: first } = await adminCall()('POST', '/coupons', { code: 'SWAP', discountPercentage: 10, restaurantId: rid });
        const a = await Terminal.open(r);
        a.online = false;
        const bill = await a.place('5', add('Veg Biryani', 2), 'SWAP', 10);
        await a.complete('5', { ...bill, tableName: '5' });
        await adminCall()('DELETE', `/coupons/${seg((first as { id: string }).id)}`);
        const { data: again } = await adminCall()('POST', '/coupons', { code: 'SWAP', discountPercentage: 50, restaurantId: rid });
        a.online = true;
        await a.sync();
        await adminCall()('DELETE', `/coupons/${seg((again as { id: string }).id)}`);
        expect(await notSent(a)).toEqual([]);
        expect(Number((await serviceOrder(String(bill.id))).finalAmount)).toBeCloseTo(200 * 0.9 * 1.05, 6);
      },
    },
    {
      name: 'the GST rate changed before the replay: recorded at the rate billed',
      run: async (r) => {
        const a = await Terminal.open(r);
        a.online = false;
        const bill = await a.place('6', add('Butter Chicken'));
        await a.complete('6');
        await setServiceGst(18);
        try {
          a.online = true;
          await a.sync();
        } finally {
          await setServiceGst(5);
        }
        expect(await notSent(a)).toEqual([]);
        expect(Number((await serviceOrder(String(bill.id))).finalAmount)).toBeCloseTo(336, 6);
      },
    },
    {
      name: 'a line taken off and tapped again offline after a price change: the service holds the new price',
      run: async (r) => {
        const a = await Terminal.open(r);
        await a.place('7', add('Masala Chai'));
        const chai = menu.get('Masala Chai')!;
        await adminCall()('PATCH', `/menu-items/${seg(chai.id)}`, { ...chai, price: 60 });
        menu.set('Masala Chai', { ...chai, price: 60 });
        try {
          a.online = false;
          const bill = await a.place('7', (l) => [...l.filter((x) => x.name !== 'Masala Chai'), line('Masala Chai')]);
          expect(Number(bill.finalAmount)).toBeCloseTo(63, 6);
          a.online = true;
          await a.sync();
        } finally {
          await adminCall()('PATCH', `/menu-items/${seg(chai.id)}`, { ...chai, price: 40 });
          menu.set('Masala Chai', chai);
        }
      },
    },
    {
      name: 'the answer of an online placement lost: retaken as the same order, paid once',
      run: async (r) => {
        const a = await Terminal.open(r);
        a.losing.add('POST /orders');
        const placed = await a.tryPlace('8', add('Paneer Tikka'));
        expect(placed.mode).toBe('offline');
        await a.complete('8');
        await a.sync();
        expect(await notSent(a)).toEqual([]);
        expect(await storedQueue(a.storage.kept)).toEqual([]);
      },
    },
    {
      name: 'the answer of an online payment lost: queued for the same order and taken once',
      run: async (r) => {
        const a = await Terminal.open(r);
        await a.place('1', add('Butter Naan', 2));
        a.losing.add('POST /orders/');
        expect((await a.tryComplete('1')).mode).toBe('offline');
        await a.sync();
        expect(await notSent(a)).toEqual([]);
      },
    },
    {
      name: 'an order refused once and extended: each not-sent row is its own change; the right one sent lands whole',
      run: async (r) => {
        const dropped = await import('../sync/droppedEntries');
        const a = await Terminal.open(r);
        const b = await Terminal.open(r);
        a.online = false;
        await a.place('2', add('Butter Naan'));
        await b.place('2', add('Veg Biryani'));
        a.online = true;
        await a.sync();
        a.online = false;
        await a.place('2', add('Butter Chicken'));
        await a.complete('2');
        a.online = true;
        await a.sync();
        await b.complete('2');
        const kept = await dropped.readDropped(a.storage.kept);
        const rows = await Promise.all(kept.map((d) => dropped.summarizeDropped(d, a.storage.kept, a.storage, staff.user.restaurantId)));
        const orders = rows.filter((row) => row.type === 'CREATE_ORDER');
        expect(orders.map((row) => [row.lines, row.amount])).toEqual([
          ['1 × Butter Naan', 52.5],
          ['1 × Butter Naan, 1 × Butter Chicken', 388.5],
        ]);
        await dropped.discardDropped(orders[0].id, a.storage.kept);
        for (const row of rows.filter((x) => x !== orders[0])) await dropped.sendAgain(row.id, a.storage.kept, { dispatchEvent: () => true });
        await a.sync();
        expect(await notSent(a)).toEqual([]);
      },
    },
    {
      name: 'taken yesterday on a clock a day behind, sent today: dated when taken',
      run: async (r) => {
        const a = await Terminal.open(r);
        a.clockOffsetMs = -24 * 3600_000;
        a.online = false;
        const bill = await a.place('3', add('Veg Spring Roll'));
        await a.complete('3');
        await a.backdateQueue(20 * 60_000);
        a.online = true;
        await a.sync();
        const order = await serviceOrder(String(bill.id));
        const expected = Date.now() - 20 * 60_000;
        expect(Math.abs(Date.parse(order.createdAt) - expected)).toBeLessThan(60_000);
        expect(Math.abs(Date.parse(order.completedAt) - expected)).toBeLessThan(60_000);
      },
    },
  ];

  it.each(sequences)('$name', async ({ run }) => {
    await clearFloor();
    await run(await import('../sync/syncRunner'));
    await expectServiceMatchesLastBills();
  });
});
