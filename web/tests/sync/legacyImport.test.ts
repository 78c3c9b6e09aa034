// What the version that kept its work in local storage left behind is taken over at every start
// where its keys hold something, each item once: after a roll-back and a second upgrade, after a
// crash between the taking-over and the keys' removal, and with two windows starting together.
import { IDBFactory } from 'fake-indexeddb';
import { describe, expect, it } from 'vitest';
import type { KeyValueStorage } from '../../lib/storage';
import type { SyncQueueEntry } from '../../lib/types';
import { LEGACY_KEYS, openKeptDb } from '../../sync/keptStore';
import { createSyncRunner, type SyncEnv } from '../../sync/syncRunner';
import { seed, storedDropped, storedIdMap, storedOrders, storedQueue } from '../keptFixture';

const entry = (id: string, items = 1): SyncQueueEntry => ({
  id,
  type: 'CREATE_ORDER',
  payload: { id: `o-${id}`, restaurantId: 'r1', tableId: 't1', items: [{ menuItemId: 'm1', quantity: items, price: 50 }], couponCode: null },
  timestamp: '2025-01-01T00:00:00.000Z',
});
const record = (id: string, status = 'PENDING') => ({ id, restaurantId: 'r1', tableId: 't1', status, items: [] });

/** Local storage as a crash leaves it: the writes are there, the removals never reached the disk. */
class LostRemovals implements KeyValueStorage {
  data = new Map<string, string>();
  getItem(key: string) {
    return this.data.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    this.data.set(key, value);
  }
  removeItem() {}
}

function writeOldKeys(storage: KeyValueStorage, what: { queue?: unknown[]; orders?: unknown[]; dropped?: unknown[]; idMap?: unknown[] }) {
  if (what.queue) storage.setItem(LEGACY_KEYS.queue, JSON.stringify(what.queue));
  if (what.orders) storage.setItem(LEGACY_KEYS.orders, JSON.stringify(what.orders));
  if (what.dropped) storage.setItem(LEGACY_KEYS.dropped, JSON.stringify(what.dropped));
  if (what.idMap) storage.setItem(LEGACY_KEYS.idMap, JSON.stringify(what.idMap));
}

const ids = async (kept: ReturnType<typeof openKeptDb>) => (await storedQueue(kept)).map((e) => e.id);

async function pendingCount(kept: ReturnType<typeof openKeptDb>): Promise<number> {
  const env = { kept, storage: localStorage, log: { error: () => {}, warn: () => {} } } as unknown as SyncEnv;
  return createSyncRunner(env).recountPending();
}

describe('the old keys are taken over whenever they hold entries', () => {
  it('a roll-back and a second upgrade: what the old version queued meanwhile joins the queue and is counted', async () => {
    const factory = new IDBFactory();
    const first = openKeptDb(factory, localStorage);
    await seed(first, { queue: [entry('kept-1')], orders: [{ ...record('o-kept-1'), tableName: '1' } as never] });
    // The old version runs again on this profile, queues two orders and pays one.
    writeOldKeys(localStorage, {
      queue: [entry('old-1'), entry('old-2'), { id: 'old-3', type: 'COMPLETE_PAYMENT', payload: { id: 'o-old-2', paymentMethod: 'CASH' }, timestamp: 'x' }],
      orders: [record('o-old-1'), record('o-old-2', 'COMPLETED')],
      dropped: [{ entry: entry('old-refused'), status: 409, message: 'Table 1 is already occupied', droppedAt: 'x' }],
      idMap: [['u-t9', 's-t9']],
    });
    const upgraded = openKeptDb(factory, localStorage);
    expect(await ids(upgraded)).toEqual(['kept-1', 'old-1', 'old-2', 'old-3']);
    expect((await storedOrders(upgraded)).map((o) => o.id)).toEqual(['o-kept-1', 'o-old-1', 'o-old-2']);
    expect((await storedDropped(upgraded)).map((d) => d.message)).toEqual(['Table 1 is already occupied']);
    expect(await storedIdMap(upgraded)).toEqual([['u-t9', 's-t9']]);
    expect(Object.values(LEGACY_KEYS).map((key) => localStorage.getItem(key))).toEqual([null, null, null, null]);
    expect(await pendingCount(upgraded)).toBe(4);
  });

  it('a crash before the keys were removed takes nothing twice; what the old version changed since is taken again', async () => {
    const factory = new IDBFactory();
    const storage = new LostRemovals();
    writeOldKeys(storage, {
      queue: [entry('a'), entry('b')],
      orders: [record('o-a')],
      dropped: [{ entry: entry('r'), status: 400, message: 'no', droppedAt: 'x' }],
      idMap: [['u1', 's1']],
    });
    const first = openKeptDb(factory, storage);
    expect(await ids(first)).toEqual(['a', 'b']);
    // Restarted with the keys still there, twice: nothing is added.
    for (let start = 0; start < 2; start += 1) {
      const again = openKeptDb(factory, storage);
      expect(await ids(again)).toEqual(['a', 'b']);
      expect(await storedOrders(again)).toHaveLength(1);
      expect(await storedDropped(again)).toHaveLength(1);
      expect(await storedIdMap(again)).toEqual([['u1', 's1']]);
    }
    // The old version then ran on these keys: it added to order b in place, queued c and paid a.
    writeOldKeys(storage, { queue: [entry('a'), entry('b', 3), entry('c')], orders: [record('o-a', 'COMPLETED')] });
    const later = openKeptDb(factory, storage);
    const queue = await storedQueue(later);
    expect(queue.map((e) => [e.id, (e.payload.items as Array<{ quantity: number }>)[0].quantity])).toEqual([['a', 1], ['b', 3], ['c', 1]]);
    expect((await storedOrders(later)).map((o) => [o.id, o.status])).toEqual([['o-a', 'COMPLETED']]);
  });

  it('an entry already sent and gone from the queue is not brought back by keys a crash left behind', async () => {
    const factory = new IDBFactory();
    const storage = new LostRemovals();
    writeOldKeys(storage, { queue: [entry('a'), entry('b')] });
    const first = openKeptDb(factory, storage);
    expect(await ids(first)).toEqual(['a', 'b']);
    await first.change((tx) => tx.store('queue').clear());
    expect(await ids(openKeptDb(factory, storage))).toEqual([]);
  });

  it('two windows starting together take each entry once', async () => {
    const factory = new IDBFactory();
    writeOldKeys(localStorage, { queue: [entry('a'), entry('b'), entry('c')] });
    const [one, two] = [openKeptDb(factory, localStorage), openKeptDb(factory, localStorage)];
    const [seenByOne, seenByTwo] = await Promise.all([ids(one), ids(two)]);
    expect(seenByOne).toEqual(['a', 'b', 'c']);
    expect(seenByTwo).toEqual(['a', 'b', 'c']);
  });
});
