// The orders placed offline, kept in the terminal's database until their payment is synced.
import type { OfflineOrder } from '../lib/types';
import { KEPT_STORE, KV, request, type KeptDb, type KeptTx } from './keptStore';

interface StoredOrder {
  seq: number;
  order: OfflineOrder;
}

/** The order records inside one transaction. */
export interface OrderRecords {
  /** Every record, in the order each was first placed. */
  all(): Promise<OfflineOrder[]>;
  find(id: string): Promise<OfflineOrder | null>;
  /** Replaces the record with the same id whole (keeping its place), or adds it at the end. */
  upsert(order: OfflineOrder): Promise<void>;
  /** Marks a record paid in cash; gives it back, or null when no record has that id. */
  complete(id: string): Promise<OfflineOrder | null>;
  remove(ids: ReadonlyArray<string>): void;
}

export function orderRecords(tx: KeptTx): OrderRecords {
  const store = () => tx.store(KEPT_STORE.orders);
  const stored = async (id: string) => (await request(store().get(id))) as StoredOrder | undefined;
  return {
    async all() {
      const list = (await request(store().getAll())) as StoredOrder[];
      return list.sort((a, b) => a.seq - b.seq).map((entry) => entry.order);
    },
    async find(id) {
      return (await stored(id))?.order ?? null;
    },
    async upsert(order) {
      const existing = await stored(order.id);
      let seq = existing?.seq;
      if (seq === undefined) {
        const kv = tx.store(KEPT_STORE.kv);
        seq = Number((await request(kv.get(KV.nextOrderSeq))) ?? 1);
        kv.put(seq + 1, KV.nextOrderSeq);
      }
      store().put({ seq, order }, order.id);
    },
    async complete(id) {
      const existing = await stored(id);
      if (!existing) return null;
      const completed: OfflineOrder = { ...existing.order, status: 'COMPLETED', paymentMethod: 'CASH', isFinalBill: true, isDraft: false };
      store().put({ seq: existing.seq, order: completed }, id);
      return completed;
    },
    remove(ids) {
      for (const id of ids) store().delete(id);
    },
  };
}

export function readOfflineOrders(kept: KeptDb): Promise<OfflineOrder[]> {
  return kept.read((tx) => orderRecords(tx).all());
}

export function findOfflineOrder(id: string, kept: KeptDb): Promise<OfflineOrder | null> {
  return kept.read((tx) => orderRecords(tx).find(id));
}
