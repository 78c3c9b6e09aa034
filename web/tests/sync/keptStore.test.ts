// The terminal's database: taken over from local storage once, one change whole or nothing,
// copies that make room, and changes from two windows that never overwrite each other.
import { IDBFactory } from 'fake-indexeddb';
import { describe, expect, it } from 'vitest';
import type { SyncQueueEntry } from '../../lib/types';
import { isNotKept, LEGACY_KEYS, openKeptDb } from '../../sync/keptStore';
import { COPY_PREFIX, readLocalCopy } from '../../sync/localCopies';
import { keepOfflineChange, type QueueEnv } from '../../sync/offlineQueue';
import { storedDropped, storedIdMap, storedOrders, storedQueue } from '../keptFixture';

/** A local storage that refuses any write taking it past `room` characters, as a full one does. */
class SmallStorage {
  private data = new Map<string, string>();
  constructor(private room: number) {}
  get length() {
    return this.data.size;
  }
  key(i: number) {
    return [...this.data.keys()][i] ?? null;
  }
  getItem(k: string) {
    return this.data.get(k) ?? null;
  }
  setItem(k: string, v: string) {
    const used = [...this.data].reduce((n, [key, value]) => n + (key === k ? 0 : key.length + value.length), 0);
    if (used + k.length + v.length > this.room) throw new DOMException('full', 'QuotaExceededError');
    this.data.set(k, v);
  }
  removeItem(k: string) {
    this.data.delete(k);
  }
}

const entry = (id: string): SyncQueueEntry => ({ id, type: 'DELETE_TABLE', payload: { id: `t-${id}` }, timestamp: 'x' });

function env(storage: QueueEnv['storage'], factory = new IDBFactory()): QueueEnv {
  let n = 0;
  return {
    kept: openKeptDb(factory, null),
    storage,
    events: { dispatchEvent: () => true },
    newId: () => `n${(n += 1)}`,
    now: () => new Date('2025-01-01T00:00:00.000Z'),
  };
}

describe('taking over what the older version kept in local storage', () => {
  it('imports each key, removes it after the commit, and leaves an unreadable one where it is', async () => {
    localStorage.setItem(LEGACY_KEYS.queue, JSON.stringify([entry('a'), entry('b')]));
    localStorage.setItem(LEGACY_KEYS.orders, JSON.stringify([{ id: 'o1', status: 'PENDING' }, { id: 'o2', status: 'COMPLETED' }]));
    localStorage.setItem(LEGACY_KEYS.idMap, JSON.stringify([['u1', 's1'], ['bad']]));
    localStorage.setItem(LEGACY_KEYS.dropped, '{not json');
    const factory = new IDBFactory();
    const kept = openKeptDb(factory, localStorage);
    expect((await storedQueue(kept)).map((e) => e.id)).toEqual(['a', 'b']);
    expect((await storedOrders(kept)).map((o) => o.id)).toEqual(['o1', 'o2']);
    expect(await storedIdMap(kept)).toEqual([['u1', 's1']]);
    expect(await storedDropped(kept)).toEqual([]);
    expect([LEGACY_KEYS.queue, LEGACY_KEYS.orders, LEGACY_KEYS.idMap].map((k) => localStorage.getItem(k))).toEqual([null, null, null]);
    expect(localStorage.getItem(LEGACY_KEYS.dropped)).toBe('{not json');
  });
});

describe('one offline change, whole or nothing', () => {
  it('a copy storage refuses even after making room keeps nothing: queue, records and copies as they were', async () => {
    const storage = new SmallStorage(200);
    storage.setItem('pos_tables_r1', '[]');
    const e = env(storage);
    const change = keepOfflineChange(e, async (c) => {
      await c.enqueue('DELETE_TABLE', { id: 't1' });
      c.copy(COPY_PREFIX.tables, 'r1', [{ id: 't2', number: 'x'.repeat(300) }]);
    });
    await expect(change).rejects.toSatisfy(isNotKept);
    expect(await storedQueue(e.kept)).toEqual([]);
    expect(storage.getItem('pos_tables_r1')).toBe('[]');
  });

  it('a copy written before a refused one is put back', async () => {
    const storage = new SmallStorage(260);
    storage.setItem('pos_categories_r1', '["old"]');
    const e = env(storage);
    await expect(
      keepOfflineChange(e, async (c) => {
        await c.enqueueAll([{ type: 'CREATE_CATEGORY', payload: { id: 'c1', name: 'New', restaurantId: 'r1' } }]);
        c.copy(COPY_PREFIX.categories, 'r1', ['old', 'new']);
        c.copy(COPY_PREFIX.menuItems, 'r1', ['y'.repeat(400)]);
      }),
    ).rejects.toSatisfy(isNotKept);
    expect(readLocalCopy(COPY_PREFIX.categories, 'r1', storage)).toEqual(['old']);
    expect(readLocalCopy(COPY_PREFIX.menuItems, 'r1', storage)).toBeNull();
    expect(await storedQueue(e.kept)).toEqual([]);
  });

  it('a full storage makes room by dropping the least needed copies, never this restaurant\'s lists', async () => {
    const storage = new SmallStorage(400);
    storage.setItem('pos_analytics_r1', 'a'.repeat(60));
    storage.setItem('pos_order_r1_o1', 'o'.repeat(60));
    storage.setItem('pos_menu_items_r2', 'm'.repeat(60));
    storage.setItem('pos_menu_items_r1', '["mine"]');
    storage.setItem('pos-storage', '{"state":{}}');
    const e = env(storage);
    await keepOfflineChange(e, async (c) => {
      await c.enqueue('DELETE_TABLE', { id: 't1' });
      c.copy(COPY_PREFIX.tables, 'r1', ['t'.repeat(200)]);
    });
    expect(storage.getItem('pos_analytics_r1')).toBeNull();
    expect(storage.getItem('pos_order_r1_o1')).toBeNull();
    // Only as much goes as is needed: the other restaurant's copy still fits.
    expect(storage.getItem('pos_menu_items_r2')).not.toBeNull();
    expect([storage.getItem('pos_menu_items_r1'), storage.getItem('pos-storage')]).toEqual(['["mine"]', '{"state":{}}']);
    expect((await storedQueue(e.kept)).map((q) => q.payload.id)).toEqual(['t1']);
  });
});

describe('two windows of one storage', () => {
  it('changes made at the same time by two pages are all kept', async () => {
    const factory = new IDBFactory();
    const one = env(localStorage, factory);
    const two = { ...env(localStorage, factory), newId: (() => { let n = 0; return () => `w${(n += 1)}`; })() };
    await Promise.all(
      Array.from({ length: 40 }, (_, i) =>
        keepOfflineChange(i % 2 ? one : two, (c) => c.enqueue('CREATE_TABLE', { id: `t${i}`, number: String(i), capacity: 4, restaurantId: 'r1', status: 'EMPTY' })),
      ),
    );
    const ids = (await storedQueue(one.kept)).map((q) => q.payload.id);
    expect(new Set(ids).size).toBe(40);
  });
});
