// A terminal whose database cannot be opened (a broken or locked profile): every press of the
// order road either completes online without it or says, in the one sentence, that the change
// was not kept; no raw error comes out of the flow.
import { describe, expect, it, vi } from 'vitest';
import type { BillOrder, CartLine, Order, Table, User } from '../../lib/types';
import { keptOrTold, NOT_KEPT_MESSAGE, openKeptDb } from '../../sync/keptStore';
import { rememberOrder } from '../../sync/localCopies';
import { completeOrder, loadOrder, placeOrder, transferOrder, type OrderFlowEnv } from '../../sync/orderFlow';

const R = 'r1';
const user: User = { id: 'u1', name: 'Asha', email: 'a@x', role: 'STAFF', restaurantId: R };
const dal: CartLine = { id: 'm-dal', name: 'Dal', price: 120, quantity: 2 };
const serviceOrder = (id: string, status: Order['status'] = 'PENDING'): Order => ({
  id,
  billNumber: 7,
  restaurantId: R,
  status,
  items: [{ id: 'i1', menuItemId: 'm-dal', price: 120, quantity: 2, menuItemName: 'Dal' }],
  totalAmount: 240,
  taxAmount: 12,
  finalAmount: 252,
});

/** A factory whose every open fails, as a profile whose database files cannot be opened. */
function refusingFactory(): IDBFactory {
  return {
    open: () => {
      const req = { error: new DOMException('The database files are locked', 'UnknownError') } as unknown as IDBOpenDBRequest;
      setTimeout(() => req.onerror?.(new Event('error')));
      return req;
    },
  } as unknown as IDBFactory;
}

function env(online: boolean) {
  const e: OrderFlowEnv = {
    api: {
      create: vi.fn(async () => ({ data: serviceOrder('s1') })),
      findOne: vi.fn(async (id: string) => ({ data: serviceOrder(id) })),
      completePayment: vi.fn(async (id: string) => ({ data: serviceOrder(id, 'COMPLETED') })),
      transferTable: vi.fn(async () => ({})),
    },
    queue: {
      kept: openKeptDb(refusingFactory(), localStorage),
      storage: localStorage,
      events: { dispatchEvent: () => true },
      newId: () => crypto.randomUUID(),
      now: () => new Date(),
    },
    isOnline: () => online,
    log: { error: vi.fn(), warn: vi.fn() },
    logOrder: async () => {},
  };
  return e;
}

const occupied: Table = { id: 't1', number: '4', status: 'OCCUPIED', currentOrderId: 's1' };
const free: Table = { id: 't2', number: '5', status: 'EMPTY', currentOrderId: null };
const placement = (table: Table) => ({ restaurantId: R, table, tables: [occupied, free], user, restaurant: null, cart: [dal], couponCode: '', couponPercent: 0 });
const completion = (billOrder: BillOrder | null) => ({
  restaurantId: R, orderId: 's1', tableId: 't1', tableName: '4', tables: [occupied, free], billOrder, billed: null,
});

describe('the terminal database cannot be opened', () => {
  it.each([
    { press: 'Place Order online', online: true, run: (e: OrderFlowEnv) => placeOrder(e, placement(free)), mode: 'online' },
    { press: 'Update Order online', online: true, run: (e: OrderFlowEnv) => placeOrder(e, placement(occupied)), mode: 'online' },
    { press: 'Complete Order online', online: true, run: (e: OrderFlowEnv) => completeOrder(e, completion(null)), mode: 'online' },
    { press: 'Place Order offline', online: false, run: (e: OrderFlowEnv) => placeOrder(e, placement(free)), mode: 'told' },
    { press: 'Update Order offline', online: false, run: (e: OrderFlowEnv) => placeOrder(e, placement(occupied)), mode: 'told' },
    {
      press: 'Complete Order offline',
      online: false,
      run: (e: OrderFlowEnv) => completeOrder(e, completion({ ...serviceOrder('s1'), tableName: '4', isDraft: true })),
      mode: 'told',
    },
  ])('$press: $mode', async ({ online, run, mode }) => {
    const e = env(online);
    rememberOrder(R, serviceOrder('s1'));
    const told: string[] = [];
    const done = await keptOrTold<unknown>(() => run(e), (text) => told.push(text));
    if (mode === 'online') {
      expect(done).toMatchObject({ mode: 'online' });
      expect(told).toEqual([]);
    } else {
      expect(done).toBeNull();
      expect(told).toEqual([NOT_KEPT_MESSAGE]);
    }
  });

  it('the cart loader reads the service online, and this terminal\'s copy offline', async () => {
    rememberOrder(R, serviceOrder('s1'));
    await expect(loadOrder(env(true), R, 's1', 'Failed to fetch order online, trying offline queue...')).resolves.toMatchObject({ source: 'service' });
    const offline = env(false);
    await expect(loadOrder(offline, R, 's1', 'Failed to fetch order online, trying offline queue...')).resolves.toMatchObject({
      source: 'service',
      order: { id: 's1', items: [{ menuItemId: 'm-dal', quantity: 2 }] },
    });
    await expect(loadOrder(offline, R, 'never-read', 'Failed to fetch order online, trying offline queue...')).resolves.toBeNull();
  });

  it('a transfer the service made is reported made', async () => {
    await expect(transferOrder(env(true), 's1', free)).resolves.toEqual({ outcome: 'moved' });
  });
});
