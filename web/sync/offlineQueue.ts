// The queue of changes made without a connection, oldest first, kept in the terminal's database.
import type { ListableStorage } from '../lib/storage';
import type { BaseLine, ClockReading, SyncEntryType, SyncQueueEntry } from '../lib/types';
import { browserKeptDb, KEPT_STORE, KV, request, type KeptDb, type KeptTx } from './keptStore';
import { readLocalCopy, storeCopy, type CopyPrefix } from './localCopies';

export const OFFLINE_ORDER_QUEUED_EVENT = 'offline-order-queued';

export interface OrderLinePayload {
  menuItemId: string;
  quantity: number;
  price: number | string;
}

export interface SyncPayloads {
  CREATE_ORDER: {
    id: string;
    restaurantId: string | null | undefined;
    tableId: string;
    items: OrderLinePayload[];
    couponCode: string | null;
    editId?: string;
    baseItems?: BaseLine[];
    /** The coupon percentage (null: none) and GST rate the bill was priced with. */
    couponPercentage?: number | null;
    gstRate?: number;
    /** When the order was first placed here; sent as an age, so a wrong clock does no harm. */
    placedAt?: string;
  };
  COMPLETE_PAYMENT: {
    id: string;
    paymentMethod: string;
    /** The final bill the guest was given: the service records the payment only at that amount. */
    billedAmount?: number;
    billedItems?: OrderLinePayload[];
    paidAt?: string;
  };
  CREATE_TABLE: { id: string; number: string; capacity: number; restaurantId: string; status: 'EMPTY' };
  DELETE_TABLE: { id: string };
  CREATE_CATEGORY: { id: string; name: string; restaurantId: string };
  DELETE_CATEGORY: { id: string };
  CREATE_MENU_ITEM: {
    id: string; name: string; price: number; categoryId: string; image: string; isAvailable: boolean; restaurantId: string;
  };
  UPDATE_MENU_ITEM: { id: string; name: string; price: number; categoryId: string; image: string; isAvailable: boolean };
  DELETE_MENU_ITEM: { id: string };
  CREATE_COUPON: { id: string; code: string; discountPercentage: number; restaurantId: string };
  DELETE_COUPON: { id: string };
}

export type QueuedOperation = { [T in SyncEntryType]: { type: T; payload: SyncPayloads[T] } }[SyncEntryType];

/** The page's monotonic clock, which a change of the wall clock does not move. */
export interface PageClock {
  /** Names this page: a reading from another page or an earlier start means nothing here. */
  page: string;
  /** Milliseconds since the page started. */
  now: () => number;
}

export const browserPageClock: PageClock = { page: crypto.randomUUID(), now: () => performance.now() };

/** What the queue needs from the page; replaced in tests. */
export interface QueueEnv {
  kept: KeptDb;
  /** Where the copies live (local storage). */
  storage: ListableStorage;
  events: Pick<EventTarget, 'dispatchEvent'>;
  newId: () => string;
  now: () => Date;
  /** The page's own clock; this page's when absent. */
  clock?: PageClock;
}

export function browserQueueEnv(): QueueEnv {
  return {
    kept: browserKeptDb(),
    storage: localStorage,
    events: window,
    newId: () => crypto.randomUUID(),
    now: () => new Date(),
    clock: browserPageClock,
  };
}

/** The time member of a payload, and the age the service takes in its place. */
const TIME_OF: Partial<Record<string, [string, string]>> = {
  CREATE_ORDER: ['placedAt', 'placedAgoMs'],
  COMPLETE_PAYMENT: ['paidAt', 'paidAgoMs'],
};

/** The monotonic reading of the time a new entry's payload names, taken as the entry is made. */
function readingOf(type: string, payload: Record<string, unknown>, clock: PageClock, now: Date): ClockReading | undefined {
  const name = TIME_OF[type]?.[0];
  const at = name === undefined ? undefined : payload[name];
  if (typeof at !== 'string') return undefined;
  const taken = Date.parse(at);
  if (Number.isNaN(taken)) return undefined;
  // A time from before this moment (an order first placed earlier) lies that far back on the page clock.
  return { page: clock.page, ms: clock.now() - Math.max(0, now.getTime() - taken), at };
}

/**
 * How long ago a queued time was: on the page's monotonic clock while the page that queued it
 * is still open, so a wall clock set forward or back meanwhile changes nothing; after a reload,
 * in another window or once the payload names another time, on the wall clock.
 */
export function ageOf(at: string, reading: ClockReading | undefined, clock: PageClock, now: Date): number | null {
  if (reading && reading.page === clock.page && reading.at === at && Number.isFinite(reading.ms)) {
    return Math.max(0, Math.round(clock.now() - reading.ms));
  }
  const taken = Date.parse(at);
  return Number.isNaN(taken) ? null : Math.max(0, now.getTime() - taken);
}

/** The body as sent: a queued time goes as how long ago it was, so the service dates it right whatever this terminal's clock says. */
export function withAges(entry: Pick<SyncQueueEntry, 'type' | 'clock'>, body: Record<string, unknown>, clock: PageClock, now: Date): Record<string, unknown> {
  const names = TIME_OF[entry.type];
  if (!names || typeof body[names[0]] !== 'string') return body;
  const { [names[0]]: at, ...rest } = body;
  const age = ageOf(at as string, entry.clock, clock, now);
  return age === null ? rest : { ...rest, [names[1]]: age };
}

// Payload builders keep each type's members in the order the service and the replay expect.

export function paymentPayload(
  id: string,
  billed?: { amount: number; items: OrderLinePayload[] },
  paidAt?: string,
): SyncPayloads['COMPLETE_PAYMENT'] {
  const payload: SyncPayloads['COMPLETE_PAYMENT'] = { id, paymentMethod: 'CASH' };
  if (billed) {
    payload.billedAmount = billed.amount;
    payload.billedItems = billed.items;
  }
  if (paidAt) payload.paidAt = paidAt;
  return payload;
}

export function tablePayload(id: string, number: string, capacity: number, restaurantId: string): SyncPayloads['CREATE_TABLE'] {
  return { id, number, capacity, restaurantId, status: 'EMPTY' };
}

export function categoryPayload(id: string, name: string, restaurantId: string): SyncPayloads['CREATE_CATEGORY'] {
  return { id, name, restaurantId };
}

export function menuItemPayload(
  id: string,
  fields: { name: string; price: number; categoryId: string; image: string; isAvailable: boolean },
  restaurantId: string,
): SyncPayloads['CREATE_MENU_ITEM'] {
  return { id, ...menuItemFields(fields), restaurantId };
}

export function menuItemUpdatePayload(
  id: string,
  fields: { name: string; price: number; categoryId: string; image: string; isAvailable: boolean },
): SyncPayloads['UPDATE_MENU_ITEM'] {
  return { id, ...menuItemFields(fields) };
}

function menuItemFields(fields: { name: string; price: number; categoryId: string; image: string; isAvailable: boolean }) {
  return {
    name: fields.name,
    price: fields.price,
    categoryId: fields.categoryId,
    image: fields.image,
    isAvailable: fields.isAvailable,
  };
}

export function couponPayload(
  id: string,
  code: string,
  discountPercentage: number,
  restaurantId: string,
): SyncPayloads['CREATE_COUPON'] {
  return { id, code: code.trim().toUpperCase(), discountPercentage, restaurantId };
}

export function idPayload(id: string): { id: string } {
  return { id };
}

/** A queue entry with the number it is stored under. */
export interface StoredEntry {
  seq: number;
  entry: SyncQueueEntry;
}

/** The stored queue, oldest first, read inside a transaction. */
export async function storedEntries(tx: KeptTx): Promise<StoredEntry[]> {
  const store = tx.store(KEPT_STORE.queue);
  const [keys, values] = await Promise.all([request(store.getAllKeys()), request(store.getAll())]);
  return values.map((entry, at) => ({ seq: Number(keys[at]), entry: entry as SyncQueueEntry }));
}

/** The first `count` entries of the queue as stored now, asked for together. */
export async function queueHead(tx: KeptTx, count: number): Promise<StoredEntry[]> {
  const store = tx.store(KEPT_STORE.queue);
  const [keys, values] = await Promise.all([request(store.getAllKeys(null, count)), request(store.getAll(null, count))]);
  return values.map((entry, at) => ({ seq: Number(keys[at]), entry: entry as SyncQueueEntry }));
}

export async function queueLength(tx: KeptTx): Promise<number> {
  return request(tx.store(KEPT_STORE.queue).count());
}

export async function readSyncQueue(kept: KeptDb): Promise<SyncQueueEntry[]> {
  return kept.read(async (tx) => (await storedEntries(tx)).map((stored) => stored.entry));
}

/**
 * Stores `next` in place of `before` touching only what changed: entries kept in the same
 * order stay under their numbers, new ones are added at the end. A change that reorders the
 * queue renumbers it whole.
 */
export function writeQueueChange(tx: KeptTx, before: ReadonlyArray<StoredEntry>, next: ReadonlyArray<SyncQueueEntry>): void {
  const store = tx.store(KEPT_STORE.queue);
  const seqOf = new Map(before.map((stored) => [stored.entry.id, stored]));
  let last = 0;
  let inOrder = true;
  let appending = false;
  for (const entry of next) {
    const stored = seqOf.get(entry.id);
    if (!stored) appending = true;
    else if (appending || stored.seq <= last) inOrder = false;
    else last = stored.seq;
  }
  const nextIds = new Set(next.map((entry) => entry.id));
  if (!inOrder) {
    for (const stored of before) store.delete(stored.seq);
    const start = (before.length ? before[before.length - 1].seq : 0) + 1;
    next.forEach((entry, at) => store.put(entry, start + at));
    return;
  }
  for (const stored of before) if (!nextIds.has(stored.entry.id)) store.delete(stored.seq);
  let seq = before.length ? before[before.length - 1].seq : 0;
  for (const entry of next) {
    const stored = seqOf.get(entry.id);
    if (!stored) store.put(entry, (seq += 1));
    else if (stored.entry !== entry) store.put(entry, stored.seq);
  }
}

/** Appends entries at the end of the queue as stored now. */
export async function appendEntries(tx: KeptTx, entries: ReadonlyArray<SyncQueueEntry>): Promise<void> {
  const store = tx.store(KEPT_STORE.queue);
  const last = await request(store.openCursor(null, 'prev'));
  let seq = last ? Number(last.key) : 0;
  for (const entry of entries) store.put(entry, (seq += 1));
  markQueueKnown(tx);
}

/**
 * Marks the entries a sync run is sending: the service may have them already, so no offline
 * change may fold itself into one or withdraw it. A mark left by a run that never ended only
 * makes later changes queue apart.
 */
export function markSending(tx: KeptTx, entries: ReadonlyArray<StoredEntry>): void {
  const kv = tx.store(KEPT_STORE.kv);
  if (entries.length === 0) kv.delete(KV.sending);
  else kv.put(entries.map((stored) => stored.entry.id), KV.sending);
}

async function sendingIds(tx: KeptTx): Promise<ReadonlySet<string>> {
  const ids: unknown = await request(tx.store(KEPT_STORE.kv).get(KV.sending));
  return new Set(Array.isArray(ids) ? ids.filter((id): id is string => typeof id === 'string') : []);
}

export function markQueueKnown(tx: KeptTx): void {
  tx.store(KEPT_STORE.kv).put(true, KV.queueKnown);
}

export async function isQueueKnown(tx: KeptTx): Promise<boolean> {
  return (await request(tx.store(KEPT_STORE.kv).get(KV.queueKnown))) === true;
}

const MENU_ITEM_FIELDS = ['name', 'price', 'categoryId', 'image', 'isAvailable'] as const;

const DELETION_WITHDRAWS: Partial<Record<SyncEntryType, SyncEntryType>> = {
  DELETE_TABLE: 'CREATE_TABLE',
  DELETE_CATEGORY: 'CREATE_CATEGORY',
  DELETE_COUPON: 'CREATE_COUPON',
  DELETE_MENU_ITEM: 'CREATE_MENU_ITEM',
};

function payloadId(entry: SyncQueueEntry): unknown {
  return entry.payload?.id;
}

function indexOfEntry(
  queue: ReadonlyArray<SyncQueueEntry>,
  type: SyncEntryType,
  id: unknown,
  sending: ReadonlySet<string> = new Set(),
): number {
  return queue.findIndex((entry) => entry.type === type && payloadId(entry) === id && !sending.has(entry.id));
}

function mergeMenuItemFields(entry: SyncQueueEntry, payload: Record<string, unknown>): SyncQueueEntry {
  const merged: Record<string, unknown> = { ...entry.payload };
  for (const field of MENU_ITEM_FIELDS) merged[field] = payload[field];
  return { ...entry, payload: merged };
}

/** Does an order payload name a record this queued creation makes? */
function orderDependsOn(order: SyncPayloads['CREATE_ORDER'], entry: SyncQueueEntry): boolean {
  const id = payloadId(entry);
  switch (entry.type) {
    case 'CREATE_TABLE':
      return order.tableId === id;
    case 'CREATE_MENU_ITEM':
      return order.items.some((item) => item.menuItemId === id);
    case 'CREATE_COUPON':
      return !!order.couponCode && String(entry.payload.code).toUpperCase() === order.couponCode.toUpperCase();
    default:
      return false;
  }
}

/**
 * Replaces a queued order's payload in place, unless the new payload names a record whose
 * creation is queued after it: then the order moves just behind its last such creation, so it
 * is never sent before what it needs. No payment of the order is queued after it (the caller
 * appends such a change instead), so nothing that names the order is left behind.
 */
function replaceOrderPayload(
  queue: SyncQueueEntry[],
  index: number,
  payload: SyncPayloads['CREATE_ORDER'],
): SyncQueueEntry[] {
  const replaced: SyncQueueEntry = { ...queue[index], payload: payload as unknown as Record<string, unknown> };
  let lastNeeded = -1;
  for (let i = index + 1; i < queue.length; i += 1) {
    if (orderDependsOn(payload, queue[i])) lastNeeded = i;
  }
  if (lastNeeded === -1) {
    const next = [...queue];
    next[index] = replaced;
    return next;
  }
  return [...queue.slice(0, index), ...queue.slice(index + 1, lastNeeded + 1), replaced, ...queue.slice(lastNeeded + 1)];
}

/**
 * The queue after one change, or null when the change leaves it as it is.
 * `makeEntry` builds the entry to append (fresh id and time). Entries in `sending` are on their
 * way to the service: a menu change or a deletion is queued apart from them, never folded in.
 */
export function coalesce(
  queue: ReadonlyArray<SyncQueueEntry>,
  operation: QueuedOperation,
  makeEntry: (operation: QueuedOperation) => SyncQueueEntry,
  sending: ReadonlySet<string> = new Set(),
): SyncQueueEntry[] | null {
  const { type, payload } = operation;
  const list = [...queue];
  const append = () => [...list, makeEntry(operation)];

  switch (type) {
    case 'CREATE_ORDER': {
      const index = indexOfEntry(list, 'CREATE_ORDER', payload.id);
      // A change made after the order's payment was queued is never folded into the placement
      // before it: the guest paid for what that placement held.
      if (index === -1 || indexOfEntry(list, 'COMPLETE_PAYMENT', payload.id) > index) return append();
      return replaceOrderPayload(list, index, payload);
    }
    case 'COMPLETE_PAYMENT':
      return indexOfEntry(list, 'COMPLETE_PAYMENT', payload.id) === -1 ? append() : null;
    case 'UPDATE_MENU_ITEM': {
      const fields = payload as unknown as Record<string, unknown>;
      for (const target of ['CREATE_MENU_ITEM', 'UPDATE_MENU_ITEM'] as const) {
        const index = indexOfEntry(list, target, payload.id, sending);
        if (index !== -1) {
          list[index] = mergeMenuItemFields(list[index], fields);
          return list;
        }
      }
      return append();
    }
    case 'DELETE_TABLE':
    case 'DELETE_CATEGORY':
    case 'DELETE_COUPON':
    case 'DELETE_MENU_ITEM': {
      const creation = indexOfEntry(list, DELETION_WITHDRAWS[type] as SyncEntryType, payload.id, sending);
      if (creation !== -1) {
        list.splice(creation, 1);
        return list;
      }
      if (type === 'DELETE_MENU_ITEM') {
        const superseded = (entry: SyncQueueEntry) => entry.type === 'UPDATE_MENU_ITEM' && payloadId(entry) === payload.id && !sending.has(entry.id);
        return [...list.filter((entry) => !superseded(entry)), makeEntry(operation)];
      }
      return append();
    }
    default:
      return append();
  }
}

function entryMaker(env: Pick<QueueEnv, 'newId' | 'now' | 'clock'>): (operation: QueuedOperation) => SyncQueueEntry {
  return (operation) => {
    const now = env.now();
    const payload = operation.payload as unknown as Record<string, unknown>;
    const entry: SyncQueueEntry = { id: env.newId(), type: operation.type, payload, timestamp: now.toISOString() };
    const clock = readingOf(operation.type, payload, env.clock ?? browserPageClock, now);
    if (clock) entry.clock = clock;
    return entry;
  };
}

/** One offline change as it is being stored: the queue, the order records and the copies together. */
export interface OfflineChange {
  readonly tx: KeptTx;
  /** Records one operation with its type's coalescing rule. */
  enqueue<T extends SyncEntryType>(type: T, payload: SyncPayloads[T]): Promise<void>;
  /** The import's form: every operation appended without coalescing. */
  enqueueAll(operations: ReadonlyArray<QueuedOperation>): Promise<void>;
  /** The queue as stored now, inside this change. */
  entries(): Promise<SyncQueueEntry[]>;
  /** Replaces a copy once the queue and records are written. */
  copy(prefix: CopyPrefix, restaurantId: string | null | undefined, value: unknown): void;
  /** The same, with the new copy made from the copy as stored at that moment (null when there is none). */
  updateCopy(prefix: CopyPrefix, restaurantId: string | null | undefined, update: (current: unknown) => unknown): void;
}

/**
 * Stores one offline change whole, or nothing of it: the queue first, then the order records,
 * then the copies, in one transaction committed to the disk before this resolves; then
 * announces it when it queued anything. Throws NotKeptError when storage refuses any part.
 */
export async function keepOfflineChange<T>(env: QueueEnv, body: (change: OfflineChange) => Promise<T> | T): Promise<T> {
  const makeEntry = entryMaker(env);
  let queued = false;
  const result = await env.kept.change(async (tx) => {
    const change: OfflineChange = {
      tx,
      async enqueue(type, payload) {
        queued = true;
        const [before, sending] = await Promise.all([storedEntries(tx), sendingIds(tx)]);
        const next = coalesce(
          before.map((stored) => stored.entry),
          { type, payload } as QueuedOperation,
          makeEntry,
          sending,
        );
        if (next !== null) writeQueueChange(tx, before, next);
        markQueueKnown(tx);
      },
      async enqueueAll(operations) {
        queued = true;
        await appendEntries(tx, operations.map(makeEntry));
      },
      async entries() {
        return (await storedEntries(tx)).map((stored) => stored.entry);
      },
      copy(prefix, restaurantId, value) {
        change.updateCopy(prefix, restaurantId, () => value);
      },
      updateCopy(prefix, restaurantId, update) {
        tx.finally(() => {
          const next = update(readLocalCopy(prefix, restaurantId, env.storage));
          tx.onUndo(storeCopy(prefix, restaurantId, next, env.storage));
        });
      },
    };
    return body(change);
  });
  if (queued) env.events.dispatchEvent(new Event(OFFLINE_ORDER_QUEUED_EVENT));
  return result;
}

/** Records one offline change that touches nothing but the queue, and announces it. */
export async function enqueueOperation<T extends SyncEntryType>(
  type: T,
  payload: SyncPayloads[T],
  env: QueueEnv = browserQueueEnv(),
): Promise<void> {
  await keepOfflineChange(env, (change) => change.enqueue(type, payload));
}
