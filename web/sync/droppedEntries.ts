// Changes the service refused for good: kept and shown until a person
// sends them again or discards them; nothing leaves this list without the user's word.
import type { KeyValueStorage } from '../lib/storage';
import { computeOrderTotals, gstRateOf, readNumber } from '../lib/pricing';
import type { MenuItem, OfflineOrder, SyncQueueEntry, Table } from '../lib/types';
import { readLocalCopy, COPY_PREFIX } from './localCopies';
import { findOfflineOrder } from './offlineOrders';
import { KEPT_STORE, KV, request, type KeptDb, type KeptTx } from './keptStore';
import { markQueueKnown, OFFLINE_ORDER_QUEUED_EVENT, storedEntries, writeQueueChange } from './offlineQueue';

export interface DroppedEntry {
  entry: SyncQueueEntry;
  status: number | null;
  message: string;
  droppedAt: string;
}

/** The refused changes inside one transaction. */
export async function droppedIn(tx: KeptTx): Promise<DroppedEntry[]> {
  const list: unknown = await request(tx.store(KEPT_STORE.kv).get(KV.dropped));
  return Array.isArray(list) ? (list as DroppedEntry[]).filter((d) => d && typeof d.entry?.id === 'string') : [];
}

function writeDropped(tx: KeptTx, list: DroppedEntry[]): void {
  const kv = tx.store(KEPT_STORE.kv);
  if (list.length === 0) kv.delete(KV.dropped);
  else kv.put(list, KV.dropped);
}

export function readDropped(kept: KeptDb): Promise<DroppedEntry[]> {
  return kept.read(droppedIn);
}

export async function keepDropped(tx: KeptTx, dropped: DroppedEntry): Promise<void> {
  writeDropped(tx, [...(await droppedIn(tx)), dropped]);
}

/** Puts a refused change back at the end of the queue, to be sent by the next run. */
export async function sendAgain(entryId: string, kept: KeptDb, events: Pick<EventTarget, 'dispatchEvent'>): Promise<void> {
  const moved = await kept.change(async (tx) => {
    const list = await droppedIn(tx);
    const found = list.find((d) => d.entry.id === entryId);
    if (!found) return false;
    const before = await storedEntries(tx);
    writeQueueChange(tx, before, [...before.map((stored) => stored.entry).filter((entry) => entry.id !== entryId), found.entry]);
    markQueueKnown(tx);
    writeDropped(
      tx,
      list.filter((d) => d.entry.id !== entryId),
    );
    return true;
  });
  if (moved) events.dispatchEvent(new Event(OFFLINE_ORDER_QUEUED_EVENT));
}

export async function discardDropped(entryId: string, kept: KeptDb): Promise<void> {
  await kept.change(async (tx) =>
    writeDropped(
      tx,
      (await droppedIn(tx)).filter((d) => d.entry.id !== entryId),
    ),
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
    return computeOrderTotals(lines, readNumber(payload.couponPercentage), gstRateOf({ gstPercentage: payload.gstRate })).total;
  }
  if (type === 'COMPLETE_PAYMENT' && payload.billedAmount !== undefined) return readNumber(payload.billedAmount);
  return record ? readNumber(record.finalAmount) : null;
}

/** What a person needs to decide on a refused change: which table, which lines, how much, and why. */
export async function summarizeDropped(
  dropped: DroppedEntry,
  kept: KeptDb,
  storage: KeyValueStorage,
  signedInRestaurantId?: string | null,
): Promise<DroppedSummary> {
  const payload = (dropped.entry.payload ?? {}) as Record<string, unknown>;
  const orderId = typeof payload.id === 'string' ? payload.id : '';
  const isOrder = dropped.entry.type === 'CREATE_ORDER' || dropped.entry.type === 'COMPLETE_PAYMENT';
  const record = isOrder && orderId ? await findOfflineOrder(orderId, kept) : null;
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
