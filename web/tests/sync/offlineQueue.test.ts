import { describe, expect, it } from 'vitest';
import type { SyncQueueEntry } from '../../lib/types';
import {
  ageOf,
  browserQueueEnv,
  couponPayload,
  enqueueOperation,
  keepOfflineChange,
  menuItemPayload,
  paymentPayload,
  tablePayload,
  withAges,
  type PageClock,
  type QueueEnv,
  type QueuedOperation,
} from '../../sync/offlineQueue';
import { orderEntryPayload } from '../../sync/orderFlow';
import { freshKept, seed, storedQueue } from '../keptFixture';

/** A queue env over a database of its own, counting events, with predictable ids and times. */
async function fakeEnv(initial?: SyncQueueEntry[]) {
  const kept = freshKept();
  if (initial) await seed(kept, { queue: initial });
  let events = 0;
  let counter = 0;
  const env: QueueEnv = {
    kept,
    storage: localStorage,
    events: { dispatchEvent: (e) => (e.type === 'offline-order-queued' && (events += 1), true) },
    newId: () => `new-${(counter += 1)}`,
    now: () => new Date('2025-06-01T10:00:00.000Z'),
  };
  return {
    env,
    queue: () => storedQueue(kept),
    events: () => events,
  };
}

const T0 = '2025-05-01T09:00:00.000Z';
const entry = (id: string, type: SyncQueueEntry['type'], payload: Record<string, unknown>): SyncQueueEntry => ({
  id, type, payload, timestamp: T0,
});
const order = (id: string, tableId: string, items: string[], couponCode: string | null = null) =>
  orderEntryPayload({ id, restaurantId: 'r1', tableId, couponCode }, items.map((m) => ({ id: m, quantity: 1, price: 10 })));
const item = (id: string, name: string) =>
  menuItemPayload(id, { name, price: 99, categoryId: 'c1', image: '🍲', isAvailable: true }, 'r1');
const update = (id: string, name: string, price = 120) =>
  ({ id, name, price, categoryId: 'c2', image: '🥘', isAvailable: false });

/** Queue after, as "entryId type payload.id" plus the payload where it matters. */
const shape = (queue: SyncQueueEntry[]) => queue.map((e) => `${e.id} ${e.type} ${String(e.payload.id)}`);

interface Case {
  name: string;
  before: SyncQueueEntry[];
  change: QueuedOperation;
  after: string[];
  check?: (queue: SyncQueueEntry[]) => void;
}

const cases: Case[] = [
  {
    name: 'CREATE_ORDER for a new id is appended',
    before: [entry('q1', 'CREATE_TABLE', tablePayload('t1', '9', 4, 'r1'))],
    change: { type: 'CREATE_ORDER', payload: order('o1', 't1', ['m1']) },
    after: ['q1 CREATE_TABLE t1', 'new-1 CREATE_ORDER o1'],
  },
  {
    name: 'CREATE_ORDER for a queued id replaces the payload, keeping id, time and place',
    before: [
      entry('q1', 'CREATE_ORDER', order('o1', 't1', ['m1'])),
      entry('q2', 'DELETE_TABLE', { id: 't7' }),
    ],
    change: { type: 'CREATE_ORDER', payload: order('o1', 't1', ['m1', 'm2']) },
    after: ['q1 CREATE_ORDER o1', 'q2 DELETE_TABLE t7'],
    check: (q) => {
      expect(q[0].timestamp).toBe(T0);
      expect(q[0].payload).toEqual(order('o1', 't1', ['m1', 'm2']));
    },
  },
  {
    name: 'a replaced order that now needs a menu item created later moves behind it',
    before: [
      entry('q1', 'CREATE_ORDER', order('o1', 't1', ['m1'])),
      entry('q3', 'CREATE_CATEGORY', { id: 'c9', name: 'Specials', restaurantId: 'r1' }),
      entry('q4', 'CREATE_MENU_ITEM', item('m9', 'Kulfi')),
      entry('q5', 'CREATE_COUPON', couponPayload('k1', 'x', 5, 'r1')),
    ],
    change: { type: 'CREATE_ORDER', payload: order('o1', 't1', ['m1', 'm9']) },
    after: ['q3 CREATE_CATEGORY c9', 'q4 CREATE_MENU_ITEM m9', 'q1 CREATE_ORDER o1', 'q5 CREATE_COUPON k1'],
  },
  {
    name: 'a change of an order whose payment is queued is never folded into the placement the guest paid for',
    before: [
      entry('q1', 'CREATE_ORDER', order('o1', 't1', ['m1'])),
      entry('q2', 'COMPLETE_PAYMENT', { id: 'o1', paymentMethod: 'CASH' }),
    ],
    change: { type: 'CREATE_ORDER', payload: order('o1', 't1', ['m1', 'm2']) },
    after: ['q1 CREATE_ORDER o1', 'q2 COMPLETE_PAYMENT o1', 'new-1 CREATE_ORDER o1'],
    check: (q) => expect(q[0].payload).toEqual(order('o1', 't1', ['m1'])),
  },
  {
    name: 'a replaced order that now uses a coupon created later moves behind that coupon',
    before: [
      entry('q1', 'CREATE_ORDER', order('o1', 't1', ['m1'])),
      entry('q2', 'CREATE_COUPON', couponPayload('k1', ' fest20 ', 20, 'r1')),
    ],
    change: { type: 'CREATE_ORDER', payload: order('o1', 't1', ['m1'], 'FEST20') },
    after: ['q2 CREATE_COUPON k1', 'q1 CREATE_ORDER o1'],
  },
  {
    name: 'a replaced order whose new needs were queued before it stays in place',
    before: [
      entry('q1', 'CREATE_MENU_ITEM', item('m9', 'Kulfi')),
      entry('q2', 'CREATE_ORDER', order('o1', 't1', ['m1'])),
      entry('q3', 'CREATE_TABLE', tablePayload('t2', '10', 2, 'r1')),
    ],
    change: { type: 'CREATE_ORDER', payload: order('o1', 't1', ['m9']) },
    after: ['q1 CREATE_MENU_ITEM m9', 'q2 CREATE_ORDER o1', 'q3 CREATE_TABLE t2'],
  },
  {
    name: 'COMPLETE_PAYMENT is appended once per order id',
    before: [entry('q1', 'COMPLETE_PAYMENT', { id: 'o2', paymentMethod: 'CASH' })],
    change: { type: 'COMPLETE_PAYMENT', payload: { id: 'o1', paymentMethod: 'CASH' } },
    after: ['q1 COMPLETE_PAYMENT o2', 'new-1 COMPLETE_PAYMENT o1'],
  },
  {
    name: 'a second COMPLETE_PAYMENT for the same id adds nothing',
    before: [entry('q1', 'COMPLETE_PAYMENT', { id: 'o1', paymentMethod: 'CASH' })],
    change: { type: 'COMPLETE_PAYMENT', payload: { id: 'o1', paymentMethod: 'CASH' } },
    after: ['q1 COMPLETE_PAYMENT o1'],
  },
  {
    name: 'creations are appended without looking (even a repeated id)',
    before: [entry('q1', 'CREATE_TABLE', tablePayload('t1', '9', 4, 'r1'))],
    change: { type: 'CREATE_TABLE', payload: tablePayload('t1', '9', 4, 'r1') },
    after: ['q1 CREATE_TABLE t1', 'new-1 CREATE_TABLE t1'],
  },
  ...(['TABLE', 'CATEGORY', 'COUPON', 'MENU_ITEM'] as const).map(
    (kind): Case => ({
      name: `DELETE_${kind} withdraws the queued CREATE_${kind} and keeps the others in order`,
      before: [
        entry('q1', 'CREATE_ORDER', order('o1', 'x1', ['m1'])),
        entry('q2', `CREATE_${kind}`, { id: 'x1' }),
        entry('q3', 'COMPLETE_PAYMENT', { id: 'o1', paymentMethod: 'CASH' }),
      ],
      change: { type: `DELETE_${kind}`, payload: { id: 'x1' } } as QueuedOperation,
      after: ['q1 CREATE_ORDER o1', 'q3 COMPLETE_PAYMENT o1'],
    }),
  ),
  {
    name: 'DELETE_TABLE of a service table is appended',
    before: [entry('q1', 'CREATE_TABLE', tablePayload('t1', '9', 4, 'r1'))],
    change: { type: 'DELETE_TABLE', payload: { id: 't-service' } },
    after: ['q1 CREATE_TABLE t1', 'new-1 DELETE_TABLE t-service'],
  },
  {
    name: 'UPDATE_MENU_ITEM merges into a queued creation, keeping its id and restaurant',
    before: [entry('q1', 'CREATE_MENU_ITEM', item('m9', 'Kulfi')), entry('q2', 'DELETE_TABLE', { id: 't1' })],
    change: { type: 'UPDATE_MENU_ITEM', payload: update('m9', 'Malai Kulfi') },
    after: ['q1 CREATE_MENU_ITEM m9', 'q2 DELETE_TABLE t1'],
    check: (q) =>
      expect(q[0].payload).toEqual({
        id: 'm9', name: 'Malai Kulfi', price: 120, categoryId: 'c2', image: '🥘', isAvailable: false, restaurantId: 'r1',
      }),
  },
  {
    name: 'a second UPDATE_MENU_ITEM merges into the first at its place',
    before: [entry('q1', 'UPDATE_MENU_ITEM', update('m1', 'Tea')), entry('q2', 'DELETE_TABLE', { id: 't1' })],
    change: { type: 'UPDATE_MENU_ITEM', payload: update('m1', 'Masala Tea', 45) },
    after: ['q1 UPDATE_MENU_ITEM m1', 'q2 DELETE_TABLE t1'],
    check: (q) => expect(q[0].payload).toEqual(update('m1', 'Masala Tea', 45)),
  },
  {
    name: 'UPDATE_MENU_ITEM of an item with nothing queued is appended',
    before: [entry('q1', 'UPDATE_MENU_ITEM', update('m2', 'Tea'))],
    change: { type: 'UPDATE_MENU_ITEM', payload: update('m1', 'Naan') },
    after: ['q1 UPDATE_MENU_ITEM m2', 'new-1 UPDATE_MENU_ITEM m1'],
  },
  {
    name: 'DELETE_MENU_ITEM of a service item drops its updates and goes to the end',
    before: [
      entry('q1', 'UPDATE_MENU_ITEM', update('m1', 'Tea')),
      entry('q2', 'CREATE_TABLE', tablePayload('t1', '9', 4, 'r1')),
      entry('q3', 'UPDATE_MENU_ITEM', update('m2', 'Soda')),
    ],
    change: { type: 'DELETE_MENU_ITEM', payload: { id: 'm1' } },
    after: ['q2 CREATE_TABLE t1', 'q3 UPDATE_MENU_ITEM m2', 'new-1 DELETE_MENU_ITEM m1'],
  },
  {
    name: 'ids are compared as exact text',
    before: [entry('q1', 'CREATE_COUPON', { id: 'ABC', code: 'A', discountPercentage: 5, restaurantId: 'r1' })],
    change: { type: 'DELETE_COUPON', payload: { id: 'abc' } },
    after: ['q1 CREATE_COUPON ABC', 'new-1 DELETE_COUPON abc'],
  },
];

describe('enqueueOperation coalescing', () => {
  it.each(cases)('$name', async ({ before, change, after, check }) => {
    const fake = await fakeEnv(before);
    await enqueueOperation(change.type, change.payload as never, fake.env);
    const queue = await fake.queue();
    expect(shape(queue)).toEqual(after);
    expect(fake.events()).toBe(1);
    check?.(queue);
  });

  it('creates the queue on first use, with an entry of id, type, payload and time', async () => {
    const fake = await fakeEnv();
    await enqueueOperation('CREATE_TABLE', tablePayload('t1', ' 12A ', 6, 'r1'), fake.env);
    expect(await fake.queue()).toEqual([
      {
        id: 'new-1',
        type: 'CREATE_TABLE',
        payload: { id: 't1', number: ' 12A ', capacity: 6, restaurantId: 'r1', status: 'EMPTY' },
        timestamp: '2025-06-01T10:00:00.000Z',
      },
    ]);
  });
});

describe('the wait of a queued order and payment', () => {
  const MINUTE = 60_000;
  const DAY = 24 * 60 * MINUTE;

  /** A terminal whose wall clock and monotonic page clock are moved by hand. */
  async function terminal() {
    const fake = await fakeEnv();
    const clocks = { wall: Date.parse('2025-06-01T21:00:00.000Z'), mono: 5_000.25 };
    const page: PageClock = { page: 'page-1', now: () => clocks.mono };
    fake.env.now = () => new Date(clocks.wall);
    fake.env.clock = page;
    const pass = (ms: number) => {
      clocks.wall += ms;
      clocks.mono += ms;
    };
    /** An order placed now (first placed `placedAgo` earlier on the wall clock) and, after `payAfter`, paid. */
    const billAndPay = async (payAfter: number, placedAgo = 0) => {
      const placedAt = new Date(clocks.wall - placedAgo).toISOString();
      await enqueueOperation('CREATE_ORDER', { ...order('o1', 't1', ['m1']), placedAt }, fake.env);
      pass(payAfter);
      await enqueueOperation('COMPLETE_PAYMENT', paymentPayload('o1', undefined, new Date(clocks.wall).toISOString()), fake.env);
    };
    /** The ages the runner would send now, measured by `clock`. */
    const ages = async (clock: PageClock = page) =>
      (await fake.queue()).map((e) => {
        const sent = withAges(e, e.payload, clock, new Date(clocks.wall));
        return sent.placedAgoMs ?? sent.paidAgoMs;
      });
    return { fake, clocks, page, pass, billAndPay, ages };
  }

  it.each([
    ['the wall clock set a day ahead', DAY],
    ['the wall clock set a day back', -DAY],
    ['the wall clock left alone', 0],
  ])('while the page stays open, %s changes nothing', async (_name, shift) => {
    const t = await terminal();
    await t.billAndPay(5 * MINUTE);
    t.pass(10 * MINUTE);
    t.clocks.wall += shift;
    expect(await t.ages()).toEqual([15 * MINUTE, 10 * MINUTE]);
    expect((await t.fake.queue()).map((e) => e.clock?.page)).toEqual(['page-1', 'page-1']);
  });

  it('an order first placed earlier counts from then, and an edit placed later keeps that reading', async () => {
    const t = await terminal();
    const placedAt = new Date(t.clocks.wall - 30 * MINUTE).toISOString();
    await enqueueOperation('CREATE_ORDER', { ...order('o1', 't1', ['m1']), placedAt }, t.fake.env);
    const [placed] = await t.fake.queue();
    t.pass(MINUTE);
    t.clocks.wall += DAY;
    await enqueueOperation('CREATE_ORDER', { ...order('o1', 't1', ['m1', 'm2']), placedAt }, t.fake.env);
    const [edited] = await t.fake.queue();
    expect([edited.payload.items, edited.clock]).toEqual([[expect.anything(), expect.anything()], placed.clock]);
    expect(await t.ages()).toEqual([31 * MINUTE]);
  });

  it('after a restart (another page) the wall clock counts, as it stands at the send', async () => {
    const t = await terminal();
    await t.billAndPay(5 * MINUTE);
    t.pass(10 * MINUTE);
    const restarted: PageClock = { page: 'page-2', now: () => 12 };
    expect(await t.ages(restarted)).toEqual([15 * MINUTE, 10 * MINUTE]);
    t.clocks.wall += DAY;
    expect(await t.ages(restarted)).toEqual([DAY + 15 * MINUTE, DAY + 10 * MINUTE]);
  });

  it('a reading for another time than the payload names, or none, leaves the wall clock', () => {
    const page: PageClock = { page: 'p', now: () => 1_000 };
    const now = new Date('2025-06-02T00:00:00.000Z');
    const at = '2025-06-01T23:00:00.000Z';
    expect(ageOf(at, { page: 'p', ms: 400, at }, page, now)).toBe(600);
    expect(ageOf(at, { page: 'p', ms: 400, at: '2025-06-01T22:00:00.000Z' }, page, now)).toBe(3_600_000);
    expect(ageOf(at, undefined, page, now)).toBe(3_600_000);
    expect(ageOf('not a time', undefined, page, now)).toBeNull();
    expect(ageOf(at, { page: 'p', ms: 4_000, at }, page, now)).toBe(0);
  });
});

describe('payloads', () => {
  it('keep their members in order', () => {
    const lines = [{ id: 'm1', name: 'Naan', price: '50.00', quantity: 2, category: { id: 'c1', name: 'Mains' } }];
    expect(JSON.stringify(orderEntryPayload({ id: 'o1', restaurantId: 'r1', tableId: 't1', couponCode: '' }, lines))).toBe(
      '{"id":"o1","restaurantId":"r1","tableId":"t1","items":[{"menuItemId":"m1","quantity":2,"price":"50.00"}],"couponCode":null}',
    );
    const edit = { id: 'o1', restaurantId: 'r1', tableId: 't1', couponCode: 'X', editId: 'e1', baseItems: [{ menuItemId: 'm1', quantity: 1 }] };
    expect(Object.keys(orderEntryPayload(edit, lines))).toEqual(['id', 'restaurantId', 'tableId', 'items', 'couponCode', 'editId', 'baseItems']);
    expect(JSON.stringify(couponPayload('k1', '  fest20 ', 20, 'r1'))).toBe(
      '{"id":"k1","code":"FEST20","discountPercentage":20,"restaurantId":"r1"}',
    );
    expect(Object.keys(item('m1', 'A'))).toEqual(['id', 'name', 'price', 'categoryId', 'image', 'isAvailable', 'restaurantId']);
  });
});

describe('batch form', () => {
  it('appends without coalescing and announces once', async () => {
    const fake = await fakeEnv([entry('q1', 'CREATE_CATEGORY', { id: 'c1', name: 'A', restaurantId: 'r1' })]);
    await keepOfflineChange(fake.env, (change) =>
      change.enqueueAll([
        { type: 'CREATE_CATEGORY', payload: { id: 'c2', name: 'Desserts', restaurantId: 'r1' } },
        { type: 'CREATE_MENU_ITEM', payload: item('m1', 'Kulfi') },
        { type: 'CREATE_MENU_ITEM', payload: item('m1', 'Kulfi') },
      ]),
    );
    expect(shape(await fake.queue())).toEqual([
      'q1 CREATE_CATEGORY c1', 'new-1 CREATE_CATEGORY c2', 'new-2 CREATE_MENU_ITEM m1', 'new-3 CREATE_MENU_ITEM m1',
    ]);
    expect(fake.events()).toBe(1);
  });
});

it('the browser default keeps the page database and fires the window event', async () => {
  let heard = 0;
  const listener = () => (heard += 1);
  window.addEventListener('offline-order-queued', listener);
  await enqueueOperation('DELETE_TABLE', { id: 't1' });
  window.removeEventListener('offline-order-queued', listener);
  expect(heard).toBe(1);
  const stored = await storedQueue(browserQueueEnv().kept);
  expect(stored).toHaveLength(1);
  expect(stored[0].id).toMatch(/^[0-9a-f-]{36}$/);
  expect(stored[0].timestamp).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
});
