import { describe, expect, it, vi } from 'vitest';
import { browserQueueEnv, enqueueOperation } from '../../sync/offlineQueue';
import type { SyncEntryType, SyncQueueEntry } from '../../lib/types';
import {
  BATCH_SIZE,
  BATCH_TEXT,
  createSyncRunner,
  isPermanentSyncError,
  substituteIds,
  type ReplayCall,
  type SyncApi,
  type SyncEnv,
  type SyncIdMap,
} from '../../sync/syncRunner';
import { KEPT_STORE, type KeptDb } from '../../sync/keptStore';
import { freshKept, seed, storedDropped, storedIdMap, storedOrders, storedQueue } from '../keptFixture';

const answered = (status: number, data: unknown) => ({
  isAxiosError: true,
  message: `Request failed with status code ${status}`,
  config: { headers: { Authorization: 'Bearer secret-token' } },
  response: { status, data },
});
const noAnswer = () => ({
  isAxiosError: true,
  message: 'Network Error',
  config: { headers: { Authorization: 'Bearer secret-token' } },
});

describe('isPermanentSyncError', () => {
  it.each([
    ['404', answered(404, { message: 'Table not found' }), true],
    ['400', answered(400, { message: 'Invalid coupon' }), true],
    ['409', answered(409, 'conflict'), true],
    ['500 with "Duplicate entry" text', answered(500, "ER_DUP_ENTRY: Duplicate entry 'x' for key"), true],
    ['500 with a foreign key text', answered(500, { message: 'FOREIGN KEY constraint failed' }), true],
    ['500 with error "x" and message "duplicate"', answered(500, { error: 'x', message: 'duplicate' }), false],
    ['500 with another text', answered(500, 'disk I/O error'), false],
    ['401', answered(401, { message: 'Unauthorized' }), false],
    ['403', answered(403, { message: 'Forbidden' }), false],
    ['503', answered(503, 'duplicate'), false],
    ['no answer', noAnswer(), false],
    ['a plain error', new Error('boom'), false],
  ])('%s → %s', (_name, error, permanent) => {
    expect(isPermanentSyncError(error)).toBe(permanent);
  });
});

describe('substituteIds', () => {
  const payload = {
    id: 'u-order',
    tableId: 'u-table',
    items: [{ menuItemId: 'u-item', quantity: 2, price: '1' }],
    note: 'u-table is new',
  };

  it('replaces mapped ids wherever they stand, following chains in recording order', () => {
    const map: SyncIdMap = [['u-table', 's-7'], ['u-item', 'u-item-2'], ['u-item-2', 's-9'], ['s-7', 's-8']];
    expect(substituteIds(payload, map)).toEqual({
      id: 'u-order', tableId: 's-8', items: [{ menuItemId: 's-9', quantity: 2, price: '1' }], note: 'u-table is new',
    });
    expect(payload.tableId).toBe('u-table');
  });

  it('never changes part of another value', () => {
    expect(substituteIds({ id: '1', price: '100', tableId: '11' }, [['1', '15']])).toEqual({
      id: '15', price: '100', tableId: '11',
    });
  });

  it('applies only mappings recorded after the one that produced a value', () => {
    expect(substituteIds({ a: 'x', b: 'y' }, [['y', 'z'], ['x', 'y']])).toEqual({ a: 'y', b: 'z' });
    expect(substituteIds({ id: 'a' }, [['a', 'b'], ['b', 'a'], ['a', 'c'], ['c', 'a']])).toEqual({ id: 'a' });
    expect(substituteIds({ id: 'a' }, [['a', 'b'], ['a', 'c'], ['b', 'd']])).toEqual({ id: 'd' });
  });

  it('gives the stored payload itself when nothing is mapped', () => {
    expect(substituteIds(payload, [['other', 'x']])).toBe(payload);
  });
});

type Mode = 'in batches' | 'one call at a time';

/** Whole text values and path segments that name an id made earlier in the same batch. */
function named(value: unknown, made: Map<string, string>): unknown {
  if (typeof value === 'string') {
    let current = value;
    for (let hops = 0; made.has(current) && hops < made.size; hops += 1) current = made.get(current) as string;
    return current;
  }
  if (Array.isArray(value)) return value.map((v) => named(v, made));
  if (typeof value === 'object' && value !== null) return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, named(v, made)]));
  return value;
}

/**
 * A stand-in for the service: ids of its own for created records, scripted failures. It takes
 * batches as the service does (in order, stopping after a 401 or 5xx, ids made in the batch
 * named by later calls), or refuses them as a service without the batch call.
 */
function fakeService(mode: Mode) {
  const calls: string[] = [];
  const batches: number[] = [];
  let next = 100;
  const failures = new Map<string, unknown[]>();
  const hooks = new Map<string, (body?: Record<string, unknown>) => unknown>();
  const handle = async (name: string, detail: string, body?: Record<string, unknown>) => {
    calls.push(`${name} ${detail}`);
    await hooks.get(name)?.(body);
    const queued = failures.get(name);
    if (queued?.length) throw queued.shift();
    return { data: body ? { ...body, id: `s${(next += 1)}` } : { ok: true } };
  };
  const route = ({ method, path, body = {} }: ReplayCall) => {
    const [, resource, rawId, action] = path.split('/');
    const id = decodeURIComponent(rawId ?? '');
    const b = body as Record<string, unknown>;
    switch (`${method} ${resource}${rawId === undefined ? '' : '/{id}'}${action ? `/${action}` : ''}`) {
      case 'POST orders': return handle('createOrder', `${b.id} table=${b.tableId} items=${JSON.stringify(b.items)}`, b);
      case 'POST orders/{id}/complete-payment': return handle('completePayment', `${id} ${String(b.paymentMethod)}`, { id });
      case 'POST tables': return handle('createTable', String(b.id), b);
      case 'DELETE tables/{id}': return handle('removeTable', id);
      case 'POST categories': return handle('createCategory', String(b.id), b);
      case 'DELETE categories/{id}': return handle('deleteCategory', id);
      case 'POST menu-items': return handle('createMenuItem', `${b.id} category=${b.categoryId}`, b);
      case 'PATCH menu-items/{id}': return handle('updateMenuItem', `${id} ${b.name}`);
      case 'DELETE menu-items/{id}': return handle('deleteMenuItem', id);
      case 'POST coupons': return handle('createCoupon', String(b.id), b);
      case 'DELETE coupons/{id}': return handle('removeCoupon', id);
      default: throw new Error(`no such call: ${method} ${path}`);
    }
  };
  const api: SyncApi = {
    call: route,
    batch: async (list) => {
      if (mode === 'one call at a time') throw answered(404, { message: 'No such endpoint' });
      batches.push(list.length);
      const made = new Map<string, string>();
      const results: Array<{ status: number; body: unknown }> = [];
      for (const call of list) {
        const segments = call.path.split('/').map((part) => encodeURIComponent(String(named(decodeURIComponent(part), made))));
        const body = named(call.body, made) as Record<string, unknown> | undefined;
        try {
          const { data } = await route({ ...call, path: segments.join('/'), body });
          const given = (data as { id?: unknown }).id;
          if (typeof body?.id === 'string' && typeof given === 'string' && given !== body.id) made.set(body.id, given);
          results.push({ status: 200, body: data });
        } catch (error) {
          const response = (error as { response?: { status: number; data: unknown } }).response;
          // A call without an answer inside a batch: the batch's own answer is lost.
          if (!response) throw error;
          results.push({ status: response.status, body: response.data });
          if (response.status === 401 || response.status >= 500) break;
        }
      }
      return { data: { results } };
    },
  };
  return {
    api,
    calls,
    batches,
    failNext: (name: string, error: unknown) => failures.set(name, [...(failures.get(name) ?? []), error]),
    during: (name: string, effect: (body?: Record<string, unknown>) => unknown) => hooks.set(name, effect),
  };
}

const asEntries = (entries: Array<[string, Record<string, unknown>]>) =>
  entries.map(([type, payload], i) => ({ id: `e${i + 1}`, type, payload, timestamp: '2025-01-01T00:00:00.000Z' }) as SyncQueueEntry);

async function setupRunner(
  entries?: Array<[string, Record<string, unknown>]>,
  online = true,
  kept: KeptDb = freshKept(),
  mode: Mode = 'in batches',
) {
  if (entries) await seed(kept, { queue: asEntries(entries) });
  const service = fakeService(mode);
  let events = 0;
  let ids = 0;
  const log = { error: vi.fn(), warn: vi.fn() };
  const env: SyncEnv = {
    api: service.api,
    kept,
    storage: localStorage,
    events: { dispatchEvent: (e) => (e.type === 'offline-orders-synced' && (events += 1), true) },
    isOnline: () => online,
    log,
    newId: () => `m${(ids += 1)}`,
    now: () => new Date('2025-02-03T04:05:06.007Z'),
  };
  const states: Array<{ pending: number; syncing: boolean }> = [];
  const runner = createSyncRunner(env, (s) => states.push(s));
  return {
    service, runner, log, states, events: () => events, env, kept,
    queue: () => storedQueue(kept),
    queueTypes: async () => (await storedQueue(kept)).map((e) => `${e.type} ${String(e.payload.id)}`),
    idMap: () => storedIdMap(kept),
    dropped: () => storedDropped(kept),
  };
}

const order = (id: string, tableId: string, items = [{ menuItemId: 'm1', quantity: 1, price: 50 }]) =>
  ({ id, restaurantId: 'r1', tableId, items, couponCode: null });

describe.each<Mode>(['in batches', 'one call at a time'])('runSync, %s', (mode) => {
  const batched = mode === 'in batches';
  const setup = (entries?: Array<[string, Record<string, unknown>]>, online = true, kept: KeptDb = freshKept()) =>
    setupRunner(entries, online, kept, mode);

  it('replays a table → order → payment chain with the service ids', async () => {
    const s = await setup([
      ['CREATE_TABLE', { id: 'u-t', number: '9', capacity: 4, restaurantId: 'r1', status: 'EMPTY' }],
      ['CREATE_ORDER', order('u-o', 'u-t')],
      ['COMPLETE_PAYMENT', { id: 'u-o', paymentMethod: 'CASH' }],
    ]);
    await seed(s.kept, { orders: [{ id: 'u-o', status: 'COMPLETED' }, { id: 'other' }] as never });
    await s.runner.runSync();
    expect(s.service.calls).toEqual([
      'createTable u-t',
      'createOrder u-o table=s101 items=[{"menuItemId":"m1","quantity":1,"price":50}]',
      'completePayment s102 CASH',
    ]);
    expect(await s.queue()).toEqual([]);
    expect(await storedOrders(s.kept)).toEqual([{ id: 'other' }]);
    expect(await s.idMap()).toEqual([]);
    expect(s.events()).toBe(1);
    expect(s.states.at(-1)).toEqual({ pending: 0, syncing: false, dropped: 0 });
    expect(s.states[0]).toEqual({ pending: 0, syncing: true, dropped: 0 });
  });

  it('stops at a call without answer, keeps the entry first and the map across a restart', async () => {
    const first = await setup([
      ['CREATE_TABLE', { id: 'u-t', number: '9', capacity: 4, restaurantId: 'r1', status: 'EMPTY' }],
      ['CREATE_ORDER', order('u-o', 'u-t')],
      ['DELETE_COUPON', { id: 'k1' }],
    ]);
    first.service.failNext('createOrder', noAnswer());
    await first.runner.runSync();
    if (batched) {
      // The batch's answer is lost with it: nothing of it is settled.
      expect(await first.queueTypes()).toEqual(['CREATE_TABLE u-t', 'CREATE_ORDER u-o', 'DELETE_COUPON k1']);
      expect(await first.idMap()).toEqual([]);
      expect(first.events()).toBe(0);
      expect(first.log.error).toHaveBeenCalledWith('Sync error for batch:', 'no answer from the service');
    } else {
      expect(await first.queueTypes()).toEqual(['CREATE_ORDER u-o', 'DELETE_COUPON k1']);
      expect(await first.idMap()).toEqual([['u-t', 's101']]);
      expect(first.events()).toBe(1);
      expect(first.log.error).toHaveBeenCalledWith('Sync error for item:', expect.objectContaining({ id: 'e2' }), 'no answer from the service');
    }

    const restarted = await setup(undefined, true, first.kept);
    await restarted.runner.runSync();
    expect(restarted.service.calls[0]).toMatch(batched ? /^createTable u-t$/ : /^createOrder u-o table=s101 /);
    expect(await restarted.queue()).toEqual([]);
    expect(await restarted.idMap()).toEqual([]);
  });

  it.each([
    ['a 500 that names no duplicate', answered(500, { error: 'x', message: 'duplicate' })],
    ['a 401', answered(401, { message: 'Unauthorized' })],
    ['no answer', noAnswer()],
    ['a 503', answered(503, 'Service Unavailable')],
  ])('stops at %s with the entry first', async (_name, error) => {
    const s = await setup([['DELETE_TABLE', { id: 't1' }], ['DELETE_TABLE', { id: 't2' }]]);
    s.service.failNext('removeTable', error);
    await s.runner.runSync();
    expect(await s.queueTypes()).toEqual(['DELETE_TABLE t1', 'DELETE_TABLE t2']);
    expect(s.events()).toBe(0);
    expect(s.log.warn).not.toHaveBeenCalledWith(expect.stringMatching(/^Permanent error/), expect.anything(), expect.anything());
  });

  it('drops a 404 for good but keeps it aside, and goes on with the next entries', async () => {
    const s = await setup([
      ['CREATE_ORDER', order('u-o', 'gone-table')],
      ['CREATE_COUPON', { id: 'u-k', code: 'FEST', discountPercentage: 5, restaurantId: 'r1' }],
    ]);
    s.service.failNext('createOrder', answered(404, { message: 'Table not found' }));
    await s.runner.runSync();
    expect(s.service.calls.map((c) => c.split(' ')[0])).toEqual(['createOrder', 'createCoupon']);
    expect(await s.queue()).toEqual([]);
    expect(s.events()).toBe(1);
    expect(s.log.warn).toHaveBeenCalledWith(
      'Permanent error detected. Skipping and discarding this invalid item to unblock the queue:',
      expect.objectContaining({ id: 'e1', type: 'CREATE_ORDER' }),
      'Table not found',
    );
    expect(await s.dropped()).toEqual([
      {
        entry: { id: 'e1', type: 'CREATE_ORDER', payload: order('u-o', 'gone-table'), timestamp: '2025-01-01T00:00:00.000Z' },
        status: 404,
        message: 'Table not found',
        droppedAt: '2025-02-03T04:05:06.007Z',
      },
    ]);
  });

  it('an entry the signed-in user may not send waits in "not sent" for an administrator; the rest is sent', async () => {
    const s = await setup([
      ['CREATE_COUPON', { id: 'u-k', code: 'FEST', discountPercentage: 5, restaurantId: 'r1' }],
      ['CREATE_ORDER', order('u-o', 't1')],
    ]);
    s.service.failNext('createCoupon', answered(403, { message: 'Forbidden' }));
    await s.runner.runSync();
    expect(s.service.calls.map((c) => c.split(' ')[0])).toEqual(['createCoupon', 'createOrder']);
    expect(await s.queue()).toEqual([]);
    expect((await s.dropped()).map((d) => [d.entry.id, d.status, d.message])).toEqual([
      ['e1', 403, 'An administrator must sign in and send this change again.'],
    ]);
  });

  it('still announces a run in which every entry was dropped', async () => {
    const s = await setup([['DELETE_MENU_ITEM', { id: 'a' }], ['DELETE_MENU_ITEM', { id: 'b' }]]);
    s.service.failNext('deleteMenuItem', answered(500, 'SQLITE_CONSTRAINT: FOREIGN KEY constraint failed'));
    s.service.failNext('deleteMenuItem', answered(422, {}));
    await s.runner.runSync();
    expect(await s.queue()).toEqual([]);
    expect(await s.dropped()).toHaveLength(2);
    expect(s.events()).toBe(1);
  });

  it('sends an entry appended during the run in the same run', async () => {
    const s = await setup([['DELETE_TABLE', { id: 't1' }]]);
    s.service.during('removeTable', async () => {
      if ((await s.queue()).length === 1) {
        await seed(s.kept, { queue: [{ id: 'late', type: 'DELETE_COUPON', payload: { id: 'k1' }, timestamp: 'x' }] });
      }
    });
    await s.runner.runSync();
    expect(s.service.calls).toEqual(['removeTable t1', 'removeCoupon k1']);
    expect(await s.queue()).toEqual([]);
  });

  it('sends a payload changed during its call again, as the same edit, so the service replaces what the first send placed', async () => {
    const edit = { editId: 'edit-1', baseItems: [] };
    const s = await setup([['CREATE_ORDER', { ...order('u-o', 't1'), ...edit }]]);
    let replaced = false;
    const sent: unknown[] = [];
    s.service.during('createOrder', async (body) => {
      sent.push(body);
      if (replaced) return;
      replaced = true;
      await enqueueOperation('CREATE_ORDER', { ...order('u-o', 't1', [{ menuItemId: 'm1', quantity: 3, price: 50 }]), ...edit }, {
        ...browserQueueEnv(),
        kept: s.kept,
      });
    });
    await s.runner.runSync();
    expect(sent).toEqual([
      { ...order('u-o', 't1'), ...edit },
      { ...order('s101', 't1', [{ menuItemId: 'm1', quantity: 3, price: 50 }]), ...edit },
    ]);
    expect(await s.queue()).toEqual([]);
  });

  it('a damaged pair in the stored id map is skipped, not a reason to stop every run', async () => {
    localStorage.setItem(
      'offline_sync_queue',
      JSON.stringify([{ id: 'e1', type: 'DELETE_TABLE', payload: { id: 'u-t' }, timestamp: 'x' }]),
    );
    localStorage.setItem('offline_sync_id_map', JSON.stringify([null, ['u-t', 's7'], [1, 2]]));
    const s = await setup(undefined, true, freshKept(localStorage));
    await s.runner.runSync();
    expect(s.service.calls).toEqual(['removeTable s7']);
    expect(await s.queue()).toEqual([]);
  });

  it('before each call storage holds the entries not yet settled and the map so far (a batch settles when answered)', async () => {
    const s = await setup([
      ['CREATE_TABLE', { id: 'u-t', number: '9', capacity: 4, restaurantId: 'r1', status: 'EMPTY' }],
      ['CREATE_ORDER', order('u-o', 'u-t')],
      ['COMPLETE_PAYMENT', { id: 'u-o', paymentMethod: 'CASH' }],
      ['DELETE_TABLE', { id: 'u-t' }],
    ]);
    await seed(s.kept, { idMap: [['old', 's1']] });
    const seen: unknown[] = [];
    for (const name of ['createTable', 'createOrder', 'completePayment', 'removeTable']) {
      s.service.during(name, async () => seen.push([(await s.queue()).map((e) => e.id), await s.idMap()]));
    }
    await s.runner.runSync();
    const all: unknown = [['e1', 'e2', 'e3', 'e4'], [['old', 's1']]];
    expect(seen).toEqual(batched ? [all, all, all, all] : [
      all,
      [['e2', 'e3', 'e4'], [['old', 's1'], ['u-t', 's101']]],
      [['e3', 'e4'], [['old', 's1'], ['u-t', 's101'], ['u-o', 's102']]],
      [['e4'], [['old', 's1'], ['u-t', 's101'], ['u-o', 's102'], ['s102', 's103']]],
    ]);
    expect(s.service.calls.at(-1)).toBe('removeTable s101');
    expect(await s.queue()).toEqual([]);
    expect(await s.idMap()).toEqual([]);
  });

  it('stops when a settlement is not committed, keeping it and what was sent while it was written', async () => {
    const base = freshKept();
    let stages = 0;
    // The first settlement's transaction runs its body and is then refused, as a full disk would.
    const kept: KeptDb = {
      ...base,
      stage: (body) => base.stage(async (tx) => {
        const value = await body(tx);
        stages += 1;
        if (stages === 1) tx.store(KEPT_STORE.kv).transaction.abort();
        return value;
      }),
    };
    const s = await setup([['DELETE_TABLE', { id: 't1' }], ['DELETE_TABLE', { id: 't2' }], ['DELETE_TABLE', { id: 't3' }]], true, kept);
    await s.runner.runSync();
    const firstRun = batched ? ['removeTable t1', 'removeTable t2', 'removeTable t3'] : ['removeTable t1', 'removeTable t2'];
    expect(s.service.calls).toEqual(firstRun);
    expect((await s.queue()).map((e) => e.id)).toEqual(['e1', 'e2', 'e3']);
    expect(s.log.error).toHaveBeenCalledWith('Sync error for items:', expect.arrayContaining([expect.objectContaining({ id: 'e1' })]), expect.anything());
    await s.runner.runSync();
    expect(s.service.calls.slice(firstRun.length)).toEqual(['removeTable t1', 'removeTable t2', 'removeTable t3']);
    expect(await s.queue()).toEqual([]);
  });

  it('removes an unknown entry type without a call', async () => {
    const s = await setup([['PRINT_RECEIPT', { id: 'x' }], ['DELETE_TABLE', { id: 't1' }]]);
    await s.runner.runSync();
    expect(s.service.calls).toEqual(['removeTable t1']);
    expect(await s.queue()).toEqual([]);
    expect(s.events()).toBe(1);
  });

  it('runs one at a time, and not at all offline, without a queue or with an empty one', async () => {
    const s = await setup([['DELETE_TABLE', { id: 't1' }]]);
    await Promise.all([s.runner.runSync(), s.runner.runSync()]);
    expect(s.service.calls).toEqual(['removeTable t1']);
    await s.runner.runSync();
    // one run began, and the call on an empty queue began none
    expect(s.states.filter((st, i) => st.syncing && !s.states[i - 1]?.syncing)).toHaveLength(1);
    const offline = await setup([['DELETE_TABLE', { id: 't1' }]], false);
    await offline.runner.runSync();
    const missing = await setup();
    await missing.runner.runSync();
    expect([offline.service.calls, offline.states, missing.states]).toEqual([[], [], []]);
  });

  it('sends nothing while another page of the same storage holds the run', async () => {
    const s = await setup([['DELETE_TABLE', { id: 't1' }]]);
    s.env.exclusive = async () => false;
    await s.runner.runSync();
    expect([s.service.calls, s.states.some((st) => st.syncing)]).toEqual([[], false]);
  });

  it('a runner of a shell shown again waits for the run still finishing', async () => {
    const old = await setup([['DELETE_TABLE', { id: 't1' }]]);
    const fresh = await setup(undefined, true, old.kept);
    await Promise.all([old.runner.runSync(), fresh.runner.runSync()]);
    expect([old.service.calls, fresh.service.calls]).toEqual([['removeTable t1'], []]);
  });

  it('never writes the token or request headers to the console', async () => {
    const s = await setup([['DELETE_TABLE', { id: 't1' }], ['DELETE_TABLE', { id: 't2' }]]);
    s.service.failNext('removeTable', answered(404, { message: 'Table not found' }));
    s.service.failNext('removeTable', noAnswer());
    await s.runner.runSync();
    const logged = JSON.stringify([...s.log.error.mock.calls, ...s.log.warn.mock.calls]);
    expect(logged).toContain(batched ? 'no answer from the service' : 'status 404: Table not found');
    expect(logged).not.toMatch(/secret-token|Authorization|headers/);
  });

  it.each<[string, Array<[string, Record<string, unknown>]>, string[]]>([
    ['the item deleted later', [['DELETE_MENU_ITEM', { id: 'i1' }]], []],
    ['its category deleted later', [['DELETE_CATEGORY', { id: 'c1' }]], []],
    ['the item deleted later under the id its creation was answered with', [
      ['CREATE_MENU_ITEM', { id: 'u-m', name: 'Tea', price: 20, categoryId: 'c1', image: '', isAvailable: true, restaurantId: 'r1' }],
      ['DELETE_MENU_ITEM', { id: 'u-m' }],
    ], []],
    ['another item deleted later', [['DELETE_MENU_ITEM', { id: 'i2' }]], ['e1']],
    ['another category deleted later', [['DELETE_CATEGORY', { id: 'c2' }]], ['e1']],
    ['nothing deleted later', [['DELETE_COUPON', { id: 'i1' }]], ['e1']],
  ])('a menu change answered "not found", %s: kept as not sent only when nothing later deletes its item', async (_name, later, notSent) => {
    const creates = later[0][0] === 'CREATE_MENU_ITEM';
    const s = await setup([
      ...(creates ? [later[0]] : []),
      ['UPDATE_MENU_ITEM', { id: creates ? 'u-m' : 'i1', name: 'Masala Tea', price: 25, categoryId: 'c1', image: '', isAvailable: true }],
      ...later.slice(creates ? 1 : 0),
    ]);
    s.service.failNext('updateMenuItem', answered(404, { message: 'Menu item not found' }));
    await s.runner.runSync();
    const updateId = creates ? 'e2' : 'e1';
    expect((await s.dropped()).map((d) => d.entry.id)).toEqual(notSent.map(() => updateId));
    expect(await s.queue()).toEqual([]);
    expect(s.states.at(-1)).toMatchObject({ pending: 0, dropped: notSent.length });
  });

  it('a menu change refused otherwise stays not sent though its item is deleted later', async () => {
    const s = await setup([
      ['UPDATE_MENU_ITEM', { id: 'i1', name: 'Masala Tea', price: 25, categoryId: 'c9', image: '', isAvailable: true }],
      ['DELETE_MENU_ITEM', { id: 'i1' }],
    ]);
    s.service.failNext('updateMenuItem', answered(400, { message: 'Category not found' }));
    await s.runner.runSync();
    expect((await s.dropped()).map((d) => [d.entry.id, d.status, d.message])).toEqual([['e1', 400, 'Category not found']]);
  });

  it('maps two offline orders separately so each payment reaches its own order', async () => {
    const s = await setup([
      ['CREATE_ORDER', order('u-a', 't1')],
      ['CREATE_ORDER', order('u-b', 't2')],
      ['COMPLETE_PAYMENT', { id: 'u-b', paymentMethod: '' }],
      ['COMPLETE_PAYMENT', { id: 'u-a', paymentMethod: 'CASH' }],
    ]);
    await s.runner.runSync();
    expect(s.service.calls.slice(2)).toEqual(['completePayment s102 CASH', 'completePayment s101 CASH']);
  });
});

describe('runSync: batches', () => {
  const deletions = (n: number): Array<[string, Record<string, unknown>]> =>
    Array.from({ length: n }, (_, i) => ['DELETE_TABLE', { id: `t${i + 1}` }]);

  it('sends a long queue in order, at most BATCH_SIZE calls a batch, counting down per batch', async () => {
    const s = await setupRunner(deletions(BATCH_SIZE * 2 + 50));
    await s.runner.runSync();
    expect(s.service.batches).toEqual([BATCH_SIZE, BATCH_SIZE, 50]);
    expect(s.service.calls).toEqual(deletions(BATCH_SIZE * 2 + 50).map(([, p]) => `removeTable ${String(p.id)}`));
    expect(s.states.filter((st) => st.syncing).map((st) => st.pending).slice(1, 4)).toEqual([150, 50, 0]);
    expect(await s.queue()).toEqual([]);
  });

  it('a menu change answered "not found" counts as sent when its deletion lies beyond its batch', async () => {
    const s = await setupRunner([
      ['UPDATE_MENU_ITEM', { id: 'i1', name: 'Masala Tea', price: 25, categoryId: 'c1', image: '', isAvailable: true }],
      ...deletions(BATCH_SIZE),
      ['DELETE_MENU_ITEM', { id: 'i1' }],
    ]);
    s.service.failNext('updateMenuItem', answered(404, { message: 'Menu item not found' }));
    await s.runner.runSync();
    expect(s.service.batches).toEqual([BATCH_SIZE, 2]);
    expect(await s.dropped()).toEqual([]);
    expect(await s.queue()).toEqual([]);
  });

  it('cuts a batch before the calls outgrow its text, however few they are', async () => {
    const note = 'x'.repeat(BATCH_TEXT * 0.4);
    const s = await setupRunner([1, 2, 3].map((n) => ['CREATE_ORDER', { ...order(`u-${n}`, 't1'), note }]));
    await s.runner.runSync();
    expect(s.service.batches).toEqual([2, 1]);
    expect(s.service.calls.map((c) => c.split(' ').slice(0, 2).join(' '))).toEqual(['createOrder u-1', 'createOrder u-2', 'createOrder u-3']);
    expect(await s.queue()).toEqual([]);
  });

  it('settles what the service made before it stopped, and keeps the rest in order', async () => {
    const s = await setupRunner([
      ['CREATE_TABLE', { id: 'u-t', number: '9', capacity: 4, restaurantId: 'r1', status: 'EMPTY' }],
      ['DELETE_TABLE', { id: 't2' }],
      ['DELETE_COUPON', { id: 'k1' }],
    ]);
    s.service.failNext('removeTable', answered(503, 'Service Unavailable'));
    await s.runner.runSync();
    expect(s.service.calls).toEqual(['createTable u-t', 'removeTable t2']);
    expect(await s.queueTypes()).toEqual(['DELETE_TABLE t2', 'DELETE_COUPON k1']);
    expect(await s.idMap()).toEqual([['u-t', 's101']]);
  });

  it.each([
    ['it cannot read', { results: 'none' }, ['Sync error for batch:', 'unreadable batch answer']],
    ['without a result', { results: [] }, null],
  ])('settles nothing on a batch answer %s, and ends the run', async (_name, data, logged) => {
    const s = await setupRunner(deletions(2));
    let batches = 0;
    s.env.api = { ...s.env.api, batch: async () => ((batches += 1), { data }) };
    const runner = createSyncRunner(s.env);
    await runner.runSync();
    expect(await s.queue()).toHaveLength(2);
    expect(batches).toBe(1);
    if (logged) expect(s.log.error).toHaveBeenCalledWith(...logged);
  });

  it('sends how long an order and its payment waited on the page clock, though the wall clock moved a day ahead', async () => {
    const s = await setupRunner();
    const clocks = { wall: Date.parse('2025-02-03T21:00:00.000Z'), mono: 1_000 };
    const clock = { page: 'this-page', now: () => clocks.mono };
    const queueEnv = { ...browserQueueEnv(), kept: s.kept, clock, now: () => new Date(clocks.wall) };
    const at = () => new Date(clocks.wall).toISOString();
    await enqueueOperation('CREATE_ORDER', { ...order('u-o', 't1'), placedAt: at() }, queueEnv);
    clocks.wall += 60_000;
    clocks.mono += 60_000;
    await enqueueOperation('COMPLETE_PAYMENT', { id: 'u-o', paymentMethod: 'CASH', paidAt: at() }, queueEnv);
    clocks.mono += 120_000;
    clocks.wall += 120_000 + 24 * 3600_000;
    const sent: ReplayCall[] = [];
    const { batch } = s.env.api;
    s.env.api = { ...s.env.api, batch: (calls) => (sent.push(...calls), batch(calls)) };
    await createSyncRunner({ ...s.env, clock, now: () => new Date(clocks.wall) }).runSync();
    expect(sent.map((c) => [c.body?.placedAgoMs, c.body?.paidAgoMs, 'placedAt' in (c.body ?? {}), 'paidAt' in (c.body ?? {})])).toEqual([
      [180_000, undefined, false, false],
      [undefined, 120_000, false, false],
    ]);
  });

  it('asks a service without the batch call once, then sends one call at a time', async () => {
    const s = await setupRunner(deletions(3), true, freshKept(), 'one call at a time');
    await s.runner.runSync();
    await seed(s.kept, { queue: [{ id: 'late', type: 'DELETE_COUPON', payload: { id: 'k1' }, timestamp: 'x' }] });
    await s.runner.runSync();
    expect(s.service.calls).toEqual(['removeTable t1', 'removeTable t2', 'removeTable t3', 'removeCoupon k1']);
    expect(s.log.warn.mock.calls.filter(([text]) => String(text).startsWith('The service takes no batch'))).toHaveLength(1);
    expect(await s.queue()).toEqual([]);
  });

  it.each<[string, string, [string, Record<string, unknown>], string, [SyncEntryType, Record<string, unknown>], string[]]>([
    [
      'a deletion', 'createTable',
      ['CREATE_TABLE', { id: 'u-t', number: '9', capacity: 4, restaurantId: 'r1', status: 'EMPTY' }],
      'DELETE_TABLE', ['DELETE_TABLE', { id: 'u-t' }],
      ['createTable u-t', 'removeTable s101'],
    ],
    [
      'a menu change', 'createMenuItem',
      ['CREATE_MENU_ITEM', { id: 'u-m', name: 'Tea', price: 20, categoryId: 'c1', image: '', isAvailable: true, restaurantId: 'r1' }],
      'UPDATE_MENU_ITEM', ['UPDATE_MENU_ITEM', { id: 'u-m', name: 'Masala Tea', price: 25, categoryId: 'c1', image: '', isAvailable: true }],
      ['createMenuItem u-m category=c1', 'updateMenuItem s101 Masala Tea'],
    ],
  ])('%s queued in another window while its creation is on its way is sent after it, not folded in', async (_name, call, creation, _type, [type, payload], calls) => {
    const s = await setupRunner([creation]);
    let queued = false;
    s.service.during(call, async () => {
      if (queued) return;
      queued = true;
      await enqueueOperation(type, payload as never, { ...browserQueueEnv(), kept: s.kept });
    });
    await s.runner.runSync();
    expect(s.service.calls).toEqual(calls);
    expect(await s.queue()).toEqual([]);
  });
});

describe('migrateOfflineOrders and recountPending', () => {
  const records = [
    { id: 'o1', restaurantId: 'r1', tableId: 't1', items: [{ id: 'i1', menuItemId: 'm1', quantity: 2, price: 50, name: 'Naan' }], couponCode: 'WELCOME10', status: 'PENDING' },
    { id: 'o2', restaurantId: 'r1', tableId: 't2', items: [{ id: 'm7', quantity: 1, price: '40' }], status: 'COMPLETED' },
    { id: 'o1', restaurantId: 'r1', tableId: 't1', items: [], status: 'COMPLETED' },
  ];

  it('queues each old-format order once, with a payment after a completed one, and only while no queue existed', async () => {
    localStorage.setItem('offline_orders_queue', JSON.stringify(records));
    const s = await setupRunner(undefined, true, freshKept(localStorage));
    await s.runner.migrateOfflineOrders();
    expect(await s.queue()).toEqual([
      {
        id: 'm1', type: 'CREATE_ORDER', timestamp: '2025-02-03T04:05:06.007Z',
        payload: { id: 'o1', restaurantId: 'r1', tableId: 't1', items: [{ menuItemId: 'm1', quantity: 2, price: 50 }], couponCode: 'WELCOME10' },
      },
      {
        id: 'm2', type: 'CREATE_ORDER', timestamp: '2025-02-03T04:05:06.007Z',
        payload: { id: 'o2', restaurantId: 'r1', tableId: 't2', items: [{ menuItemId: 'm7', quantity: 1, price: '40' }] },
      },
      { id: 'm3', type: 'COMPLETE_PAYMENT', timestamp: '2025-02-03T04:05:06.007Z', payload: { id: 'o2', paymentMethod: 'CASH' } },
    ]);
    expect(await s.runner.recountPending()).toBe(3);
    await s.runner.migrateOfflineOrders();
    expect(await s.queue()).toHaveLength(3);
  });

  it('adds nothing when the older version kept a queue, even an empty one', async () => {
    localStorage.setItem('offline_orders_queue', JSON.stringify(records));
    localStorage.setItem('offline_sync_queue', '[]');
    const s = await setupRunner(undefined, true, freshKept(localStorage));
    await s.runner.migrateOfflineOrders();
    expect(await s.queue()).toEqual([]);
  });

  it('stores nothing when a record cannot be converted', async () => {
    localStorage.setItem('offline_orders_queue', JSON.stringify([{ id: 'o1', tableId: 't1' }]));
    const s = await setupRunner(undefined, true, freshKept(localStorage));
    await s.runner.migrateOfflineOrders();
    expect(await s.queue()).toEqual([]);
    expect(s.log.error).toHaveBeenCalledWith('Migration error for old queue:', expect.stringContaining('order o1 has no list of items'));
    expect(await s.runner.recountPending()).toBe(0);
  });
});
