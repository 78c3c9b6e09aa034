// Takes over what the version that kept its unsent work in local storage left under its keys,
// at every start where they hold something: the first start of this version, and a start after
// that version ran again (a roll-back). Each item taken is marked in the same transaction, and a
// key goes only after that transaction has committed, so a crash in between, or two windows
// starting together, never takes an item twice.
import type { KeyValueStorage } from '../lib/storage';
import { ALL_STORES, KEPT_STORE, KV, LEGACY_KEYS, request } from './keptSchema';

type LegacyName = keyof typeof LEGACY_KEYS;
type Item = Record<string, unknown>;

// 53 bits of the item's text: with the item's own id beside it, two different items of one id
// would have to agree on all of them to be taken for one.
function hash53(text: string): string {
  let h1 = 0xdeadbeef;
  let h2 = 0x41c6ce57;
  for (let i = 0; i < text.length; i += 1) {
    const c = text.charCodeAt(i);
    h1 = Math.imul(h1 ^ c, 2654435761);
    h2 = Math.imul(h2 ^ c, 1597334677);
  }
  h1 = Math.imul(h1 ^ (h1 >>> 16), 2246822507) ^ Math.imul(h2 ^ (h2 >>> 13), 3266489909);
  h2 = Math.imul(h2 ^ (h2 >>> 16), 2246822507) ^ Math.imul(h1 ^ (h1 >>> 13), 3266489909);
  return (4294967296 * (2097151 & h2) + (h1 >>> 0)).toString(36);
}

/** The mark of one item as it stood: taken again only once that version has changed it. */
function markOf(name: LegacyName, id: unknown, item: unknown): string {
  const text = JSON.stringify(item);
  return `${name}:${String(id)}:${text.length}:${hash53(text)}`;
}

const isItem = (value: unknown): value is Item => typeof value === 'object' && value !== null;

type ItemLike = { menuItemId?: unknown; id?: unknown; quantity?: unknown; price?: unknown };

export type LegacyOperation =
  | { type: 'CREATE_ORDER'; payload: Record<string, unknown> }
  | { type: 'COMPLETE_PAYMENT'; payload: { id: string; paymentMethod: string } };

/**
 * The entries an older version's order records stand for, when it kept no queue: a placement
 * per order (the lines it carried) and, for a paid one, its payment. Throws on a record that
 * cannot be read.
 */
export function legacyOrderOperations(records: ReadonlyArray<unknown>): LegacyOperation[] {
  const operations: LegacyOperation[] = [];
  const seen = new Set<unknown>();
  for (const record of records as Item[]) {
    if (seen.has(record.id)) continue;
    if (!Array.isArray(record.items)) throw new Error(`order ${String(record.id)} has no list of items`);
    seen.add(record.id);
    const payload: Record<string, unknown> = {
      id: record.id,
      restaurantId: record.restaurantId,
      tableId: record.tableId,
      items: (record.items as ItemLike[]).map((item) => ({
        menuItemId: item.menuItemId ?? item.id,
        quantity: item.quantity,
        price: item.price,
      })),
    };
    if ('couponCode' in record) payload.couponCode = record.couponCode;
    operations.push({ type: 'CREATE_ORDER', payload });
    if (record.status === 'COMPLETED') {
      operations.push({
        type: 'COMPLETE_PAYMENT',
        payload: { id: record.id as string, paymentMethod: (record.paymentMethod as string) || 'CASH' },
      });
    }
  }
  return operations;
}

/** What the keys hold: the text as read, and the list it parses to (null when it is not one). */
type Read = Partial<Record<LegacyName, { text: string; list: unknown[] }>>;

function readKeys(legacy: KeyValueStorage, log: Pick<Console, 'error'>): Read {
  const read: Read = {};
  for (const name of Object.keys(LEGACY_KEYS) as LegacyName[]) {
    const key = LEGACY_KEYS[name];
    const text = legacy.getItem(key);
    if (text === null) continue;
    let list: unknown;
    try {
      list = JSON.parse(text);
    } catch {
      list = undefined;
    }
    // Unreadable: left where it is rather than thrown away.
    if (Array.isArray(list)) read[name] = { text, list };
    else log.error('Unreadable stored list left in local storage:', key);
  }
  return read;
}

interface Taking {
  tx: IDBTransaction;
  /** True the first time an item's mark is seen; the mark is then recorded. */
  fresh: (mark: string) => boolean;
}

/** Queue entries go at the end; one the database holds under its id is replaced in place. */
async function takeQueue(t: Taking, list: unknown[]): Promise<void> {
  const store = t.tx.objectStore(KEPT_STORE.queue);
  const [keys, values] = await Promise.all([request(store.getAllKeys()), request(store.getAll())]);
  const seqOf = new Map<unknown, number>(values.map((entry, at) => [(entry as Item | undefined)?.id, Number(keys[at])]));
  let last = keys.length > 0 ? Number(keys[keys.length - 1]) : 0;
  for (const entry of list) {
    if (!isItem(entry) || !t.fresh(markOf('queue', entry.id, entry))) continue;
    const at = typeof entry.id === 'string' ? seqOf.get(entry.id) : undefined;
    if (at !== undefined) {
      store.put(entry, at);
    } else {
      store.put(entry, (last += 1));
      seqOf.set(entry.id, last);
    }
  }
}

/** The records, each replacing the one of its id (keeping its place) or added at the end. */
async function takeOrders(t: Taking, list: unknown[]): Promise<void> {
  const store = t.tx.objectStore(KEPT_STORE.orders);
  const kv = t.tx.objectStore(KEPT_STORE.kv);
  let next = Number((await request(kv.get(KV.nextOrderSeq))) ?? 1);
  const seen = new Set<string>();
  for (const order of list) {
    if (!isItem(order) || typeof order.id !== 'string' || seen.has(order.id)) continue;
    seen.add(order.id);
    if (!t.fresh(markOf('orders', order.id, order))) continue;
    const existing = (await request(store.get(order.id))) as { seq: number } | undefined;
    store.put({ seq: existing?.seq ?? next++, order }, order.id);
  }
  kv.put(next, KV.nextOrderSeq);
}

async function takeDropped(t: Taking, list: unknown[]): Promise<void> {
  const kv = t.tx.objectStore(KEPT_STORE.kv);
  const stored: unknown = await request(kv.get(KV.dropped));
  const dropped = Array.isArray(stored) ? [...stored] : [];
  const before = dropped.length;
  for (const item of list) {
    if (isItem(item) && t.fresh(markOf('dropped', (item.entry as Item | undefined)?.id, item))) dropped.push(item);
  }
  if (dropped.length > before) kv.put(dropped, KV.dropped);
}

function takeIdMap(t: Taking, list: unknown[]): void {
  const store = t.tx.objectStore(KEPT_STORE.idMap);
  for (const pair of list) {
    if (!Array.isArray(pair) || typeof pair[0] !== 'string' || typeof pair[1] !== 'string') continue;
    const mapped: [string, string] = [pair[0], pair[1]];
    if (t.fresh(markOf('idMap', mapped[0], mapped))) store.add(mapped);
  }
}

/** Runs the whole taking-over in one transaction, committed to the disk; throws when it does not commit. */
async function takeOver(db: IDBDatabase, read: Read): Promise<void> {
  const tx = db.transaction(ALL_STORES, 'readwrite', { durability: 'strict' });
  const completed = new Promise<void>((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onabort = () => reject(tx.error ?? new Error('transaction aborted'));
  });
  tx.onerror = (event) => event.preventDefault();
  try {
    const kv = tx.objectStore(KEPT_STORE.kv);
    const stored: unknown = await request(kv.get(KV.imported));
    const marks = new Set(Array.isArray(stored) ? stored.filter((m): m is string => typeof m === 'string') : []);
    const t: Taking = { tx, fresh: (mark) => !marks.has(mark) && !!marks.add(mark) };
    if (read.queue) {
      await takeQueue(t, read.queue.list);
      kv.put(true, KV.queueKnown);
    }
    if (read.orders) await takeOrders(t, read.orders.list);
    if (read.dropped) await takeDropped(t, read.dropped.list);
    if (read.idMap) takeIdMap(t, read.idMap.list);
    kv.put([...marks], KV.imported);
  } catch (error) {
    try {
      tx.abort();
    } catch {
      // already finished
    }
    await completed.catch(() => undefined);
    throw error;
  }
  await completed;
}


/**
 * Takes over whatever the old keys hold now and, once that is on the disk, removes each key
 * taken whose text is still the one read. A failure keeps every key for the next start.
 */
export async function takeOverLegacy(db: IDBDatabase, legacy: KeyValueStorage, log: Pick<Console, 'error'> = console): Promise<void> {
  let read: Read;
  try {
    read = readKeys(legacy, log);
  } catch (error) {
    log.error('Could not read the older version\'s unsent work:', error);
    return;
  }
  const names = Object.keys(read) as LegacyName[];
  if (names.length === 0) return;
  try {
    await takeOver(db, read);
  } catch (error) {
    log.error('Could not take over the older version\'s unsent work; it stays in local storage:', error);
    return;
  }
  for (const name of names) {
    try {
      if (legacy.getItem(LEGACY_KEYS[name]) === read[name]?.text) legacy.removeItem(LEGACY_KEYS[name]);
    } catch {
      // left behind; its items are marked as taken
    }
  }
}
