// The queue of changes made without a connection (`offline_sync_queue`), oldest first.
import type { BaseLine, SyncEntryType, SyncQueueEntry } from '../lib/types';
import type { KeyValueStorage } from '../lib/storage';

export const SYNC_QUEUE_KEY = 'offline_sync_queue';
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

/** What the queue needs from the page; replaced in tests. */
export interface QueueEnv {
  storage: KeyValueStorage;
  events: Pick<EventTarget, 'dispatchEvent'>;
  newId: () => string;
  now: () => Date;
}

export function browserQueueEnv(): QueueEnv {
  return {
    storage: localStorage,
    events: window,
    newId: () => crypto.randomUUID(),
    now: () => new Date(),
  };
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

/** An absent key is an empty list; so is text that is not a JSON list (reported). */
export function readSyncQueue(storage: KeyValueStorage): SyncQueueEntry[] {
  const text = storage.getItem(SYNC_QUEUE_KEY);
  if (text === null) return [];
  try {
    const parsed: unknown = JSON.parse(text);
    if (Array.isArray(parsed)) return parsed as SyncQueueEntry[];
  } catch {
    // reported below
  }
  console.error('Unreadable offline queue replaced by an empty one');
  return [];
}

export function writeSyncQueue(queue: ReadonlyArray<SyncQueueEntry>, storage: KeyValueStorage): void {
  storage.setItem(SYNC_QUEUE_KEY, JSON.stringify(queue));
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

function indexOfEntry(queue: ReadonlyArray<SyncQueueEntry>, type: SyncEntryType, id: unknown): number {
  return queue.findIndex((entry) => entry.type === type && payloadId(entry) === id);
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
 * `makeEntry` builds the entry to append (fresh id and time).
 */
export function coalesce(
  queue: ReadonlyArray<SyncQueueEntry>,
  operation: QueuedOperation,
  makeEntry: (operation: QueuedOperation) => SyncQueueEntry,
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
        const index = indexOfEntry(list, target, payload.id);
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
      const creation = indexOfEntry(list, DELETION_WITHDRAWS[type] as SyncEntryType, payload.id);
      if (creation !== -1) {
        list.splice(creation, 1);
        return list;
      }
      if (type === 'DELETE_MENU_ITEM') {
        return [...list.filter((entry) => !(entry.type === 'UPDATE_MENU_ITEM' && payloadId(entry) === payload.id)), makeEntry(operation)];
      }
      return append();
    }
    default:
      return append();
  }
}

function entryMaker(env: QueueEnv): (operation: QueuedOperation) => SyncQueueEntry {
  return (operation) => ({
    id: env.newId(),
    type: operation.type,
    payload: operation.payload as unknown as Record<string, unknown>,
    timestamp: env.now().toISOString(),
  });
}

/** Records one offline change without announcing it: the caller writes its records, then announces. */
export function recordOperation<T extends SyncEntryType>(type: T, payload: SyncPayloads[T], env: QueueEnv = browserQueueEnv()): void {
  const queue = readSyncQueue(env.storage);
  const next = coalesce(queue, { type, payload } as QueuedOperation, entryMaker(env));
  if (next !== null) writeSyncQueue(next, env.storage);
}

export function announceQueued(env: Pick<QueueEnv, 'events'> = browserQueueEnv()): void {
  env.events.dispatchEvent(new Event(OFFLINE_ORDER_QUEUED_EVENT));
}

/**
 * Records one offline change and announces it. Call it after the screen has written its
 * copies.
 */
export function enqueueOperation<T extends SyncEntryType>(
  type: T,
  payload: SyncPayloads[T],
  env: QueueEnv = browserQueueEnv(),
): void {
  recordOperation(type, payload, env);
  announceQueued(env);
}

/** The import's form: every operation appended without coalescing, one write, one event. */
export function enqueueOperations(operations: ReadonlyArray<QueuedOperation>, env: QueueEnv = browserQueueEnv()): void {
  const makeEntry = entryMaker(env);
  const queue = readSyncQueue(env.storage);
  writeSyncQueue([...queue, ...operations.map(makeEntry)], env.storage);
  env.events.dispatchEvent(new Event(OFFLINE_ORDER_QUEUED_EVENT));
}
