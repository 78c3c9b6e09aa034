// A terminal database of its own per test, and ways to put things in it and read them back.
import { IDBFactory } from 'fake-indexeddb';
import type { OfflineOrder, SyncQueueEntry } from '../lib/types';
import type { DroppedEntry } from '../sync/droppedEntries';
import { KEPT_STORE, KV, openKeptDb, request, type KeptDb } from '../sync/keptStore';
import { orderRecords } from '../sync/offlineOrders';
import { appendEntries, readSyncQueue } from '../sync/offlineQueue';

export function freshKept(legacy: Storage | null = null): KeptDb {
  return openKeptDb(new IDBFactory(), legacy);
}

export interface Seed {
  queue?: SyncQueueEntry[];
  orders?: OfflineOrder[];
  dropped?: DroppedEntry[];
  idMap?: Array<[string, string]>;
}

export async function seed(kept: KeptDb, what: Seed): Promise<void> {
  await kept.change(async (tx) => {
    if (what.queue) await appendEntries(tx, what.queue);
    for (const order of what.orders ?? []) await orderRecords(tx).upsert(order);
    if (what.dropped) tx.store(KEPT_STORE.kv).put(what.dropped, KV.dropped);
    for (const pair of what.idMap ?? []) tx.store(KEPT_STORE.idMap).add(pair);
  });
}

export const storedQueue = (kept: KeptDb): Promise<SyncQueueEntry[]> => readSyncQueue(kept);

export const storedOrders = (kept: KeptDb): Promise<OfflineOrder[]> => kept.read((tx) => orderRecords(tx).all());

export const storedIdMap = (kept: KeptDb): Promise<Array<[string, string]>> =>
  kept.read(async (tx) => (await request(tx.store(KEPT_STORE.idMap).getAll())) as Array<[string, string]>);

export const storedDropped = (kept: KeptDb): Promise<DroppedEntry[]> =>
  kept.read(async (tx) => ((await request(tx.store(KEPT_STORE.kv).get(KV.dropped))) as DroppedEntry[] | undefined) ?? []);

/**
 * Runs the tasks already queued (the stand-in database answers each request in a task of its
 * own) and those they queue in turn, so a screen's step that waits on the database is done
 * before the test looks. Deterministic: it counts tasks, not time.
 */
export async function drainTasks(rounds = 200): Promise<void> {
  for (let i = 0; i < rounds; i += 1) await new Promise<void>((resolve) => setImmediate(resolve));
}
