// The shape of the terminal's database: its name, stores and the small values it keeps.

export const KEPT_DB_NAME = 'plovani-offline';
export const KEPT_DB_VERSION = 1;

export const KEPT_STORE = {
  /** SyncQueueEntry values under increasing numbers: the queue, oldest first. */
  queue: 'queue',
  /** `{ seq, order }` under the order's id; `seq` keeps the order of first placement. */
  orders: 'orders',
  /** `[offline id, service id]` pairs in the order they were recorded. */
  idMap: 'idMap',
  /** Small values: the dropped list and the queue's bookkeeping. */
  kv: 'kv',
} as const;

export const ALL_STORES = Object.values(KEPT_STORE);

/** The local-storage keys of the version that kept all this in local storage. */
export const LEGACY_KEYS = {
  queue: 'offline_sync_queue',
  orders: 'offline_orders_queue',
  dropped: 'offline_sync_dropped',
  idMap: 'offline_sync_id_map',
} as const;

export const KV = {
  dropped: 'dropped',
  /** Set once a queue has existed: the old-format order migration must then add nothing. */
  queueKnown: 'queueKnown',
  nextOrderSeq: 'nextOrderSeq',
  /** The ids of the queue entries a sync run is sending now. */
  sending: 'sending',
  /** The marks of every item taken over from the old keys, so none is taken twice. */
  imported: 'imported',
} as const;

export function request<T>(req: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
}
