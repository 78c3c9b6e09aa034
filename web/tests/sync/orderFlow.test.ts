// The order flow with a scripted service: which record a lookup gives, what an offline send
// says it replaces, and what is left behind once the service has taken a queued change.
import { AxiosError, AxiosHeaders, type AxiosResponse } from 'axios';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { BillOrder, CartLine, OfflineOrder, Order, SyncQueueEntry, Table, User } from '../../lib/types';
import { knownOrder, rememberOrder } from '../../sync/localCopies';
import { keepDropped } from '../../sync/droppedEntries';
import type { KeptDb } from '../../sync/keptStore';
import { orderRecords } from '../../sync/offlineOrders';
import { freshKept, seed, storedOrders, storedQueue } from '../keptFixture';
import {
  completeOrder,
  loadOrder,
  paymentSynced,
  placementSynced,
  placeOrder,
  tablesFetched,
  transferOrder,
  type OrderFlowApi,
  type OrderFlowEnv,
} from '../../sync/orderFlow';

const R = 'r1';
let kept: KeptDb;
beforeEach(() => {
  kept = freshKept();
});
const keepRecord = (order: OfflineOrder) => seed(kept, { orders: [order] });
const keepQueue = (entries: unknown[]) => seed(kept, { queue: entries as SyncQueueEntry[] });
const user: User = { id: 'u1', name: 'Asha', email: 'a@x', role: 'STAFF', restaurantId: R };
const paneer: CartLine = { id: 'm-paneer', name: 'Paneer', price: 250, quantity: 1 };
const roll: CartLine = { id: 'm-roll', name: 'Spring Roll', price: 180, quantity: 1 };
const serviceOrder = (id: string, lines: CartLine[], extra: Partial<Order> = {}): Order => ({
  id,
  billNumber: 41,
  restaurantId: R,
  status: 'PENDING',
  items: lines.map((l, i) => ({ id: `i${i}`, menuItemId: l.id, price: l.price as number, quantity: l.quantity, menuItemName: l.name })),
  totalAmount: 250,
  taxAmount: 12.5,
  finalAmount: 262.5,
  ...extra,
});

function env(online: boolean, api: Partial<OrderFlowApi> = {}) {
  let ids = 0;
  const logged: BillOrder[] = [];
  const e: OrderFlowEnv = {
    api: {
      create: vi.fn(async () => ({ data: serviceOrder('s1', [paneer]) })),
      findOne: vi.fn(async (id: string) => ({ data: serviceOrder(id, [paneer]) })),
      completePayment: vi.fn(async (id: string) => ({ data: serviceOrder(id, [paneer], { status: 'COMPLETED' }) })),
      transferTable: vi.fn(async () => ({})),
      ...api,
    },
    queue: { kept, storage: localStorage, events: { dispatchEvent: () => true }, newId: () => `new-${(ids += 1)}`, now: () => new Date('2025-03-04T05:06:07.000Z') },
    isOnline: () => online,
    log: { error: vi.fn(), warn: vi.fn() },
    logOrder: async (order) => void logged.push(order),
    unanswered: vi.fn(),
  };
  return { env: e, logged };
}

const queue = () => storedQueue(kept);
const table = (currentOrderId: string | null): Table => ({
  id: 't1', number: '7', status: currentOrderId ? 'OCCUPIED' : 'EMPTY', currentOrderId,
});
const place = (e: OrderFlowEnv, t: Table, cart: CartLine[]) =>
  placeOrder(e, { restaurantId: R, table: t, tables: [t], user, restaurant: null, cart, couponCode: '', couponPercent: 0 });
const offlineRecord = (id: string, extra: Partial<OfflineOrder> = {}): OfflineOrder => ({
  id, restaurantId: R, tableId: 't1', tableName: '7', status: 'PENDING',
  items: [{ id: 'x', menuItemId: 'm-paneer', name: 'Paneer', price: 250, quantity: 2, menu_item: { name: 'Paneer' } }],
  couponCode: null, discountAmount: 0, totalAmount: 500, taxAmount: 25, finalAmount: 525, billNumber: 'OFF-1234',
  isDraft: true, createdAt: '', updatedAt: '', ...extra,
});

describe('an offline placement says what it replaces', () => {
  it.each([
    {
      name: 'a new order on a free table: the whole order, on nothing',
      prepare: async () => {},
      tableOrder: null,
      cart: [paneer],
      payload: { id: 'new-1', editId: 'new-2', baseItems: [] },
      billNumber: /^OFF-\d{4}$/,
    },
    {
      name: 'an order read online before: the whole order, on the lines it was read with, under its bill number',
      prepare: async () => rememberOrder(R, serviceOrder('s1', [paneer])),
      tableOrder: 's1',
      cart: [paneer, roll],
      payload: { id: 's1', editId: 'new-1', baseItems: [{ menuItemId: 'm-paneer', quantity: 1 }] },
      billNumber: /^41$/,
    },
    {
      name: 'an order this terminal never read: only what was added, on nothing known',
      prepare: async () => {},
      tableOrder: 's9',
      cart: [roll],
      payload: { id: 's9', editId: 'new-1' },
      billNumber: /^OFF-\d{4}$/,
    },
    {
      name: 'an order whose own earlier edit was sent: a new edit on the lines that edit left',
      prepare: () => keepRecord(offlineRecord('u1', { editId: 'old-edit', baseItems: [] })),
      tableOrder: 'u1',
      cart: [{ ...paneer, quantity: 3 }],
      payload: { id: 'u1', editId: 'new-1', baseItems: [{ menuItemId: 'm-paneer', quantity: 2, price: 250 }] },
      billNumber: /^OFF-\d{4}$/,
    },
    {
      name: 'an order whose own earlier edit was refused: a new edit on what the service acknowledged, not on the refused lines',
      prepare: async () => {
        await keepRecord(offlineRecord('u1', { editId: 'old-edit', baseItems: [] }));
        await kept.change((tx) =>
          keepDropped(tx, {
            entry: { id: 'q0', type: 'CREATE_ORDER', payload: { id: 'u1', editId: 'old-edit', baseItems: [] }, timestamp: '' },
            status: 409,
            message: 'Table 7 is already occupied',
            droppedAt: '',
          }),
        );
      },
      tableOrder: 'u1',
      cart: [{ ...paneer, quantity: 3 }],
      payload: { id: 'u1', editId: 'new-1', baseItems: [] },
      billNumber: /^OFF-\d{4}$/,
    },
  ])('$name', async ({ prepare, tableOrder, cart, payload, billNumber }) => {
    await prepare();
    const { env: e, logged } = env(false);
    const placed = await place(e, table(tableOrder), cart);
    expect(placed.mode).toBe('offline');
    const sent = (await (await queue()))[0].payload;
    expect(sent).toMatchObject(payload);
    if (!('baseItems' in payload)) expect(sent).not.toHaveProperty('baseItems');
    expect(String(logged[0].billNumber)).toMatch(billNumber);
  });

  it('a second placement while the first is queued stays the same edit on the same base', async () => {
    rememberOrder(R, serviceOrder('s1', [paneer]));
    const { env: e } = env(false);
    await place(e, table('s1'), [paneer, roll]);
    await place(e, table('s1'), [{ ...paneer, quantity: 2 }, roll]);
    const queued = await queue();
    expect(queued).toHaveLength(1);
    expect(queued[0].payload).toMatchObject({ editId: 'new-1', baseItems: [{ menuItemId: 'm-paneer', quantity: 1 }] });
    expect((queued[0].payload.items as unknown[]).length).toBe(2);
  });

  it('online, an order whose edit is still queued joins that edit instead of going around the queue', async () => {
    await keepRecord(offlineRecord('u1', { editId: 'e1', baseItems: [] }));
    await keepQueue([{ id: 'q1', type: 'CREATE_ORDER', payload: { id: 'u1', editId: 'e1', baseItems: [] }, timestamp: '' }]);
    const { env: e } = env(true);
    const placed = await place(e, table('u1'), [{ ...paneer, quantity: 3 }]);
    expect(placed.mode).toBe('offline');
    expect(e.api.create).not.toHaveBeenCalled();
    expect((await (await queue()))[0].payload).toMatchObject({ id: 'u1', editId: 'e1', items: [{ menuItemId: 'm-paneer', quantity: 3 }] });
  });
});

describe('looking an order up', () => {
  it.each([
    { name: 'online: the service, kept as a copy', online: true, record: false, queued: false, copy: false, expect: ['service', 'online'] },
    { name: 'offline with a copy: the copy (every line)', online: false, record: false, queued: false, copy: true, expect: ['service', 'copy'] },
    { name: 'offline with a queued edit: the edit, fresher than the copy', online: false, record: true, queued: true, copy: true, expect: ['offline', 'record'] },
    { name: 'offline, edit already sent: the copy', online: false, record: true, queued: false, copy: true, expect: ['service', 'copy'] },
    { name: 'offline, only the record: the record', online: false, record: true, queued: false, copy: false, expect: ['offline', 'record'] },
    { name: 'online with a queued edit: the edit, without asking the service', online: true, record: true, queued: true, copy: false, expect: ['offline', 'record'] },
  ])('$name', async ({ online, record, queued, copy, expect: [source, which] }) => {
    if (copy) rememberOrder(R, serviceOrder('o1', [paneer], { billNumber: 'copy' as unknown as number }));
    if (record) await keepRecord(offlineRecord('o1', { billNumber: 'record' }));
    if (queued) await keepQueue([{ id: 'q', type: 'CREATE_ORDER', payload: { id: 'o1' }, timestamp: '' }]);
    const { env: e } = env(online, { findOne: vi.fn(async () => ({ data: serviceOrder('o1', [paneer], { billNumber: 'online' as unknown as number }) })) });
    const found = await loadOrder(e, R, 'o1', 'Fallback:');
    expect(found?.source).toBe(source);
    expect(String(found?.order.billNumber)).toBe(which);
    if (which === 'online') expect(knownOrder(R, 'o1')?.billNumber).toBe('online');
  });

  it('neither online nor kept: nothing, after the console text', async () => {
    const { env: e } = env(true, { findOne: () => Promise.reject(Object.assign(new Error('x'), { response: { status: 404, data: { message: 'Order not found' } } })) });
    expect(await loadOrder(e, R, 'o9', 'Fallback:')).toBeNull();
    expect(e.log.error).toHaveBeenCalledWith('Fallback:', 'status 404: Order not found');
  });
});

describe('completing offline', () => {
  it('an order known only from its copy still gets a final bill with every line', async () => {
    rememberOrder(R, serviceOrder('s1', [paneer, roll], { finalAmount: 451.5 }));
    const { env: e, logged } = env(false);
    const done = await completeOrder(e, { restaurantId: R, orderId: 's1', tableId: 't1', tableName: '7', tables: [table('s1')], billOrder: null, billed: null });
    expect(done.mode).toBe('offline');
    expect(logged).toHaveLength(1);
    expect(logged[0]).toMatchObject({ id: 's1', status: 'COMPLETED', isFinalBill: true, finalAmount: 451.5 });
    expect(logged[0].items).toHaveLength(2);
    expect((await queue()).map((q) => [q.type, q.payload.id])).toEqual([['COMPLETE_PAYMENT', 's1']]);
    expect((await queue())[0].payload).toMatchObject({ billedAmount: 451.5, paidAt: expect.any(String) });
    expect((await queue())[0].payload.billedItems).toHaveLength(2);
  });

  it('an order this terminal holds no bill for is not paid blind', async () => {
    const { env: e, logged } = env(false);
    const done = await completeOrder(e, { restaurantId: R, orderId: 's9', tableId: 't1', tableName: '7', tables: [table('s9')], billOrder: null, billed: null });
    expect(done.mode).toBe('failed');
    expect([await queue(), logged]).toEqual([[], []]);
  });
});

const noAnswer = () => new AxiosError('timeout of 10000ms exceeded', 'ECONNABORTED', { headers: new AxiosHeaders() }, {});

describe('an online placement names its order and edit', () => {
  it.each([
    { name: 'a free table: a new order on nothing', order: null, copy: false, body: { id: 'new-1', editId: 'new-2', baseItems: [], online: true } },
    {
      name: 'an order read before: a new edit on the lines read, prices included',
      order: 's1', copy: true,
      body: { id: 's1', editId: 'new-1', baseItems: [{ menuItemId: 'm-paneer', quantity: 1, price: 250 }], online: true },
    },
    { name: 'an order never read: the whole cart, as before', order: 's9', copy: false, body: { tableId: 't1' } },
  ])('$name', async ({ order, copy, body }) => {
    if (copy) rememberOrder(R, serviceOrder('s1', [paneer]));
    const { env: e } = env(true);
    await place(e, table(order), [paneer, roll]);
    const sent = vi.mocked(e.api.create).mock.calls[0][0];
    expect(sent).toMatchObject(body);
    if (!('id' in body)) expect(Object.keys(sent)).not.toContain('id');
  });

  it.each([
    { name: 'no answer: retaken through the queue as the same order and edit', error: noAnswer(), mode: 'offline', queued: [['new-1', 'new-2']] },
    { name: 'a refusal naming a conflict: its message, nothing queued', error: refusal(409, { message: 'Table 7 is already occupied' }), mode: 'refused', queued: [] },
    { name: 'a server error: failed, nothing queued', error: refusal(500, { message: 'boom' }), mode: 'failed', queued: [] },
  ])('$name', async ({ error, mode, queued }) => {
    const { env: e } = env(true, { create: vi.fn().mockRejectedValue(error) });
    const placed = await place(e, table(null), [paneer]);
    expect(placed.mode).toBe(mode);
    expect((await queue()).map((q) => [q.payload.id, q.payload.editId])).toEqual(queued);
  });

  it.each([
    { name: "a portal's page", data: '<html><body>Sign in to the Wi-Fi</body></html>' },
    { name: 'an empty body', data: '' },
    { name: 'a body that is not the order', data: { success: true } },
    { name: 'an order without amounts', data: { id: 's1', items: [] } },
  ])('answered with $name: as with no answer, queued under the same ids and told', async ({ data }) => {
    const { env: e, logged } = env(true, { create: vi.fn(async () => ({ data }) as { data: Order }) });
    const placed = await place(e, table(null), [paneer]);
    expect(placed).toMatchObject({ mode: 'offline', unanswered: true, bill: { id: 'new-1', finalAmount: 262.5 } });
    expect((await queue()).map((q) => [q.type, q.payload.id, q.payload.editId])).toEqual([['CREATE_ORDER', 'new-1', 'new-2']]);
    expect(logged.map((b) => b.id)).toEqual(['new-1']);
    expect(e.api.findOne).not.toHaveBeenCalled();
    // The terminal counts as offline until the service answers its next check.
    expect(e.unanswered).toHaveBeenCalledTimes(1);
  });

  it.each([
    { name: 'a refusal for another reason', status: 400, message: 'Coupon ODD is not valid' },
    { name: 'a refusal at a server error', status: 500, message: 'database is locked' },
  ])("$name: failed with the service's reason, nothing queued", async ({ status, message }) => {
    const { env: e } = env(true, { create: vi.fn().mockRejectedValue(refusal(status, { message })) });
    expect(await place(e, table(null), [paneer])).toEqual({ mode: 'failed', message });
    expect(await queue()).toEqual([]);
    expect(e.unanswered).not.toHaveBeenCalled();
  });

  it('a read-back answered with another order shows the placement answer', async () => {
    const { env: e } = env(true, { findOne: vi.fn(async () => ({ data: serviceOrder('s2', [roll]) })) });
    const placed = await place(e, table(null), [paneer]);
    expect(placed).toMatchObject({ mode: 'online', bill: { id: 's1', items: [{ menuItemId: 'm-paneer' }] } });
  });
});

describe('a paid order takes no more lines', () => {
  it.each([
    { name: 'its payment is queued', prepare: () => keepQueue([{ id: 'q', type: 'COMPLETE_PAYMENT', payload: { id: 'o1' }, timestamp: '' }]) },
    { name: 'its record is paid', prepare: () => keepRecord(offlineRecord('o1', { status: 'COMPLETED' })) },
  ])('$name: refused here, nothing sent or queued', async ({ prepare }) => {
    await prepare();
    const before = await queue();
    for (const online of [true, false]) {
      const { env: e } = env(online);
      expect(await place(e, table('o1'), [{ ...paneer, quantity: 2 }])).toEqual({ mode: 'refused', message: 'This order has already been paid' });
      expect(e.api.create).not.toHaveBeenCalled();
    }
    expect(await (await queue())).toEqual(before);
  });
});

describe('an offline placement carries what its bill was priced with', () => {
  it('the coupon percentage, the GST rate, the base prices and the time it was first placed', async () => {
    rememberOrder(R, serviceOrder('s1', [{ ...paneer, price: 240 }]));
    const { env: e } = env(false);
    await placeOrder(e, {
      restaurantId: R, table: table('s1'), tables: [table('s1')], user, restaurant: { id: R, name: 'X', gstPercentage: '18' },
      cart: [paneer], couponCode: 'SAVE10', couponPercent: 10,
    });
    expect((await queue())[0].payload).toMatchObject({
      couponCode: 'SAVE10', couponPercentage: 10, gstRate: 18, placedAt: expect.any(String),
      baseItems: [{ menuItemId: 'm-paneer', quantity: 1, price: 240 }],
      items: [{ menuItemId: 'm-paneer', quantity: 1, price: 250 }],
    });
  });
});

describe('completing online says what was billed', () => {
  const billed = { billedAmount: 262.5, billedItems: [{ menuItemId: 'm-paneer', quantity: 1, price: 250 }] };
  const completion = (extra = {}) => ({ restaurantId: R, orderId: 's1', tableId: 't1', tableName: '7', tables: [table('s1')], billOrder: null, billed, ...extra });

  it('the payment carries the bill it is for', async () => {
    const { env: e } = env(true);
    expect((await completeOrder(e, completion())).mode).toBe('online');
    expect(e.api.completePayment).toHaveBeenCalledWith('s1', billed);
  });

  it('a refusal because the order changed: its message and the bill as it stands, nothing queued or logged', async () => {
    const message = 'This order now comes to ₹787.50, not the ₹262.50 billed';
    const { env: e, logged } = env(true, {
      completePayment: vi.fn().mockRejectedValue(refusal(409, { message })),
      findOne: vi.fn(async () => ({ data: serviceOrder('s1', [paneer, roll], { finalAmount: 787.5 }) })),
    });
    const done = await completeOrder(e, completion());
    expect(done).toMatchObject({ mode: 'refused', message, current: { id: 's1', finalAmount: 787.5, isDraft: true } });
    expect([await queue(), logged]).toEqual([[], []]);
  });

  it.each([
    { name: "a portal's page", data: '<html>Sign in</html>' },
    { name: 'an empty body', data: '' },
    { name: 'the order, still open', data: serviceOrder('s1', [paneer]) },
    { name: 'another order, completed', data: serviceOrder('s2', [paneer], { status: 'COMPLETED' }) },
  ])('a payment answered with $name: queued with the bill as after no answer, the bill at its amount', async ({ data }) => {
    rememberOrder(R, serviceOrder('s1', [paneer]));
    const { env: e, logged } = env(true, { completePayment: vi.fn(async () => ({ data }) as { data: Order }) });
    const done = await completeOrder(e, completion());
    expect(done).toMatchObject({ mode: 'offline', unanswered: true, finalBill: { id: 's1', status: 'COMPLETED', finalAmount: 262.5 } });
    expect((await queue()).map((q) => [q.type, q.payload.id, q.payload.billedAmount])).toEqual([['COMPLETE_PAYMENT', 's1', 262.5]]);
    expect(logged.map((b) => [b.id, b.isFinalBill])).toEqual([['s1', true]]);
    expect(e.unanswered).toHaveBeenCalledTimes(1);
  });

  it('a payment answered for the order under the id it was made with counts', async () => {
    rememberOrder(R, serviceOrder('s1', [paneer]), ['u1']);
    const { env: e } = env(true, { completePayment: vi.fn(async () => ({ data: serviceOrder('s1', [paneer], { status: 'COMPLETED' }) })) });
    expect((await completeOrder(e, completion({ orderId: 'u1' }))).mode).toBe('online');
    expect(await queue()).toEqual([]);
  });

  it("a refusal for another reason: failed with the service's reason, nothing queued", async () => {
    const { env: e } = env(true, { completePayment: vi.fn().mockRejectedValue(refusal(404, { message: 'Order not found' })) });
    expect(await completeOrder(e, completion())).toEqual({ mode: 'failed', message: 'Order not found' });
    expect(await queue()).toEqual([]);
  });

  it('no answer: the payment is queued for the same order with the same bill, and the final bill shown', async () => {
    rememberOrder(R, serviceOrder('s1', [paneer]));
    const { env: e, logged } = env(true, { completePayment: vi.fn().mockRejectedValue(noAnswer()) });
    const done = await completeOrder(e, completion());
    expect(done.mode).toBe('offline');
    expect((await queue()).map((q) => [q.type, q.payload.id, q.payload.billedAmount])).toEqual([['COMPLETE_PAYMENT', 's1', 262.5]]);
    expect(logged[0]).toMatchObject({ id: 's1', isFinalBill: true });
  });
});

describe('after the service took a queued order change', () => {
  it('a placement answer becomes the copy under the service id and the offline id', () => {
    placementSynced(localStorage, 'u1', 'u1', serviceOrder('s5', [paneer]));
    expect(knownOrder(R, 'u1')?.id).toBe('s5');
    expect(knownOrder(R, 's5')?.id).toBe('s5');
  });

  it('a payment removes the offline record and the copy under every id', async () => {
    await keepRecord(offlineRecord('u1'));
    placementSynced(localStorage, 'u1', 'u1', serviceOrder('s5', [paneer]));
    await kept.change((tx) => paymentSynced(orderRecords(tx), localStorage, 'u1', 's5', serviceOrder('s5', [paneer], { status: 'COMPLETED' })));
    expect(await storedOrders(kept)).toEqual([]);
    expect([knownOrder(R, 'u1'), knownOrder(R, 's5')]).toEqual([null, null]);
  });
});

describe('the order copies stay as many as the open orders', () => {
  it('a fresh table list drops copies no table holds, unless their changes are still queued', async () => {
    rememberOrder(R, serviceOrder('s1', [paneer]), ['u1']);
    rememberOrder(R, serviceOrder('s2', [paneer]));
    rememberOrder(R, serviceOrder('s3', [paneer]));
    rememberOrder('r2', serviceOrder('s4', [paneer]));
    await keepQueue([{ id: 'q', type: 'COMPLETE_PAYMENT', payload: { id: 's3' }, timestamp: '' }]);
    await tablesFetched(R, [table('s1'), { ...table(null), id: 't2' }], { kept, storage: localStorage });
    expect(['u1', 's1', 's2', 's3'].map((id) => knownOrder(R, id)?.id ?? null)).toEqual(['s1', 's1', null, 's3']);
    expect(knownOrder('r2', 's4')?.id).toBe('s4');
  });
});

function refusal(status: number, data: unknown): AxiosError {
  const config = { headers: new AxiosHeaders() };
  const response = { status, data, statusText: '', headers: {}, config } as AxiosResponse;
  return new AxiosError('refused', 'ERR_BAD_REQUEST', config, {}, response);
}

describe('moving an order to another table', () => {
  it('offline: the service is not asked', async () => {
    const { env: e } = env(false);
    expect(await transferOrder(e, 'o-1', { id: 't-2', number: '2' })).toEqual({ outcome: 'offline' });
    expect(e.api.transferTable).not.toHaveBeenCalled();
  });

  it('online: the order moves to the table asked for', async () => {
    const { env: e } = env(true);
    expect(await transferOrder(e, 'o-1', { id: 't-2', number: '2' })).toEqual({ outcome: 'moved' });
    expect(e.api.transferTable).toHaveBeenCalledWith('o-1', 't-2');
  });

  it('an offline edit of the order still queued moves along, so its replay seats the order where it went', async () => {
    await keepRecord(offlineRecord('o-1', { editId: 'e1', baseItems: [] }));
    await keepQueue([
      { id: 'q1', type: 'CREATE_ORDER', payload: { id: 'o-1', restaurantId: R, tableId: 't1', items: [], couponCode: null, editId: 'e1', baseItems: [] }, timestamp: '' },
    ]);
    const { env: e } = env(true);
    await transferOrder(e, 'o-1', { id: 't-2', number: '2' });
    expect((await (await queue())).map((q) => [q.id, q.payload.tableId, q.payload.editId])).toEqual([['q1', 't-2', 'e1']]);
    expect((await storedOrders(kept))[0]).toMatchObject({ tableId: 't-2', tableName: '2' });
  });

  it.each([
    { name: "the service's reason", error: refusal(409, { message: 'Table 6 is already occupied' }), message: 'Table 6 is already occupied' },
    { name: 'no reason in the body', error: refusal(502, '<html>proxy error</html>'), message: undefined },
  ])('a refusal with $name gives that message and is logged', async ({ error, message }) => {
    const { env: e } = env(true, { transferTable: vi.fn().mockRejectedValue(error) });
    expect(await transferOrder(e, 'o-1', { id: 't-2', number: '2' })).toEqual({ outcome: 'failed', message });
    expect(e.log.error).toHaveBeenCalledWith('Failed to transfer table:', expect.any(String));
  });

  it('no answer at all is the offline case: nothing is moved here', async () => {
    await keepQueue([
      { id: 'q1', type: 'CREATE_ORDER', payload: { id: 'o-1', restaurantId: R, tableId: 't1', items: [], couponCode: null, editId: 'e1' }, timestamp: '' },
    ]);
    const { env: e } = env(true, { transferTable: vi.fn().mockRejectedValue(new AxiosError('Network Error', 'ERR_NETWORK')) });
    expect(await transferOrder(e, 'o-1', { id: 't-2', number: '2' })).toEqual({ outcome: 'offline' });
    expect((await queue()).map((q) => q.payload.tableId)).toEqual(['t1']);
  });
});
