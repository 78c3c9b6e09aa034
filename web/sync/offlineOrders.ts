// The list of orders placed offline (`offline_orders_queue`), kept until their payment is synced.
import type { KeyValueStorage } from '../lib/storage';
import type { OfflineOrder } from '../lib/types';

export const OFFLINE_ORDERS_KEY = 'offline_orders_queue';

/** A missing list reads as empty; so does a record that is not a JSON list. */
export function readOfflineOrders(storage: KeyValueStorage = localStorage): OfflineOrder[] {
  const text = storage.getItem(OFFLINE_ORDERS_KEY);
  if (text === null) return [];
  try {
    const parsed: unknown = JSON.parse(text);
    return Array.isArray(parsed) ? (parsed as OfflineOrder[]) : [];
  } catch {
    return [];
  }
}

/** The stored list as it parses, for the one-time migration of an older version's records; throws on bad JSON. */
export function readOfflineOrderRecords(storage: KeyValueStorage = localStorage): unknown {
  const text = storage.getItem(OFFLINE_ORDERS_KEY);
  return text === null ? null : JSON.parse(text);
}

export function writeOfflineOrders(orders: OfflineOrder[], storage: KeyValueStorage = localStorage): void {
  storage.setItem(OFFLINE_ORDERS_KEY, JSON.stringify(orders));
}

/** Replaces the record with the same id whole, or appends it. */
export function upsertOfflineOrder(order: OfflineOrder, storage: KeyValueStorage = localStorage): void {
  const orders = readOfflineOrders(storage);
  const index = orders.findIndex((existing) => existing.id === order.id);
  if (index === -1) orders.push(order);
  else orders[index] = order;
  writeOfflineOrders(orders, storage);
}

/** Marks a record paid in cash; returns it, or null when no record has that id (list unchanged). */
export function completeOfflineOrder(id: string, storage: KeyValueStorage = localStorage): OfflineOrder | null {
  const orders = readOfflineOrders(storage);
  const index = orders.findIndex((existing) => existing.id === id);
  if (index === -1) return null;
  const completed: OfflineOrder = {
    ...orders[index],
    status: 'COMPLETED',
    paymentMethod: 'CASH',
    isFinalBill: true,
    isDraft: false,
  };
  orders[index] = completed;
  writeOfflineOrders(orders, storage);
  return completed;
}

/** Removes every record with one of the ids; leaves a missing list missing. */
export function removeOfflineOrders(ids: ReadonlyArray<string>, storage: KeyValueStorage = localStorage): void {
  if (storage.getItem(OFFLINE_ORDERS_KEY) === null) return;
  const orders = readOfflineOrders(storage);
  const kept = orders.filter((order) => !ids.includes(order.id));
  if (kept.length !== orders.length) writeOfflineOrders(kept, storage);
}

export function findOfflineOrder(id: string, storage: KeyValueStorage = localStorage): OfflineOrder | null {
  return readOfflineOrders(storage).find((order) => order.id === id) ?? null;
}
