// Changes the service refused for good (`offline_sync_dropped`): kept and shown until a person
// sends them again or discards them; nothing leaves this list without the user's word.
import type { KeyValueStorage } from '../lib/storage';
import { computeOrderTotals, readNumber } from '../lib/pricing';
import type { MenuItem, OfflineOrder, SyncQueueEntry, Table } from '../lib/types';
import { readLocalCopy, COPY_PREFIX } from './localCopies';
import { findOfflineOrder } from './offlineOrders';
import { OFFLINE_ORDER_QUEUED_EVENT, readSyncQueue, writeSyncQueue } from './offlineQueue';

export const SYNC_DROPPED_KEY = 'offline_sync_dropped';

export interface DroppedEntry {
  entry: SyncQueueEntry;
  status: number | null;
  message: string;
  droppedAt: string;
}

export function readDropped(storage: KeyValueStorage): DroppedEntry[] {
  const text = storage.getItem(SYNC_DROPPED_KEY);
  if (text === null) return [];
  try {
    const parsed: unknown = JSON.parse(text);
    return Array.isArray(parsed) ? (parsed as DroppedEntry[]).filter((d) => d && typeof d.entry?.id === 'string') : [];
  } catch {
    return [];
  }
}

function writeDropped(list: DroppedEntry[], storage: KeyValueStorage): void {
  if (list.length === 0) storage.removeItem(SYNC_DROPPED_KEY);
  else storage.setItem(SYNC_DROPPED_KEY, JSON.stringify(list));
}

export function keepDropped(dropped: DroppedEntry, storage: KeyValueStorage): void {
  writeDropped([...readDropped(storage), dropped], storage);
}

/** Puts a refused change back at the end of the queue, to be sent by the next run. */
export function sendAgain(entryId: string, storage: KeyValueStorage, events: Pick<EventTarget, 'dispatchEvent'>): void {
  const list = readDropped(storage);
  const found = list.find((d) => d.entry.id === entryId);
  if (!found) return;
  const queue = readSyncQueue(storage).filter((entry) => entry.id !== entryId);
  writeSyncQueue([...queue, found.entry], storage);
  writeDropped(
    list.filter((d) => d.entry.id !== entryId),
    storage,
  );
  events.dispatchEvent(new Event(OFFLINE_ORDER_QUEUED_EVENT));
}

export function discardDropped(entryId: string, storage: KeyValueStorage): void {
  writeDropped(
    readDropped(storage).filter((d) => d.entry.id !== entryId),
    storage,
  );
}

export interface DroppedSummary {
  id: string;
  type: SyncQueueEntry['type'];
  table: string;
  /** The change's own lines ("2 × Chai, 1 × Naan"), for a placement; else "". */
  lines: string;
  amount: number | null;
  message: string;
}

type PayloadLine = { menuItemId?: unknown; quantity?: unknown; price?: unknown };

function payloadLines(payload: Record<string, unknown>, key: string): PayloadLine[] | null {
  const lines = payload[key];
  return Array.isArray(lines) ? (lines as PayloadLine[]) : null;
}

function lineNames(
  lines: PayloadLine[],
  record: OfflineOrder | null,
  restaurantId: string | null | undefined,
  storage: KeyValueStorage,
): string {
  const menu = readLocalCopy<MenuItem[]>(COPY_PREFIX.menuItems, restaurantId, storage);
  const nameOf = (id: string) =>
    record?.items.find((item) => (item.menuItemId ?? item.id) === id)?.name ??
    (Array.isArray(menu) ? menu.find((item) => item.id === id)?.name : undefined) ??
    id;
  return lines.map((line) => `${readNumber(line.quantity)} × ${nameOf(String(line.menuItemId))}`).join(', ');
}

/**
 * The amount the change itself stands for: a placement's lines priced with the rates its bill
 * used, a payment's billed amount; an older entry without them falls back to the order's record.
 */
function ownAmount(type: SyncQueueEntry['type'], payload: Record<string, unknown>, record: OfflineOrder | null): number | null {
  if (type === 'CREATE_ORDER' && typeof payload.gstRate === 'number') {
    const lines = (payloadLines(payload, 'items') ?? []).map((line) => ({ price: line.price as number | string, quantity: readNumber(line.quantity) }));
    return computeOrderTotals(lines, readNumber(payload.couponPercentage), { gstPercentage: payload.gstRate }).total;
  }
  if (type === 'COMPLETE_PAYMENT' && payload.billedAmount !== undefined) return readNumber(payload.billedAmount);
  return record ? readNumber(record.finalAmount) : null;
}

/** What a person needs to decide on a refused change: which table, which lines, how much, and why. */
export function summarizeDropped(
  dropped: DroppedEntry,
  storage: KeyValueStorage,
  signedInRestaurantId?: string | null,
): DroppedSummary {
  const payload = (dropped.entry.payload ?? {}) as Record<string, unknown>;
  const orderId = typeof payload.id === 'string' ? payload.id : '';
  const isOrder = dropped.entry.type === 'CREATE_ORDER' || dropped.entry.type === 'COMPLETE_PAYMENT';
  const record = isOrder && orderId ? findOfflineOrder(orderId, storage) : null;
  const restaurantId = typeof payload.restaurantId === 'string' ? payload.restaurantId : (record?.restaurantId ?? signedInRestaurantId);
  let table = record?.tableName ?? '';
  if (!table) {
    const tableId = dropped.entry.type === 'CREATE_ORDER' ? payload.tableId : dropped.entry.type.endsWith('_TABLE') ? payload.id : null;
    const tables = readLocalCopy<Table[]>(COPY_PREFIX.tables, restaurantId, storage);
    const known = Array.isArray(tables) ? tables.find((t) => t.id === tableId) : undefined;
    table = known?.number ?? (typeof payload.number === 'string' ? payload.number : '');
  }
  const lines = payloadLines(payload, dropped.entry.type === 'CREATE_ORDER' ? 'items' : 'billedItems');
  return {
    id: dropped.entry.id,
    type: dropped.entry.type,
    table,
    lines: isOrder && lines ? lineNames(lines, record, restaurantId, storage) : '',
    amount: isOrder ? ownAmount(dropped.entry.type, payload, record) : null,
    message: dropped.message || (dropped.status ? `status ${dropped.status}` : ''),
  };
}
