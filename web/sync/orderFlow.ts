// Placing, updating, completing and moving an order, online and offline: the one road every
// screen takes, so the order body, the offline records, the copies and the queue stay in step.
import { apiErrorMessage, orderApi, type NewOrder, type NewOrderLine } from '../api';
import { saveOrderLocally } from '../lib/desktop';
import { buildOfflineOrder, computeOrderTotals, currentOrderIdOf } from '../lib/pricing';
import type { KeyValueStorage } from '../lib/storage';
import { withTableState } from '../lib/tables';
import type { BaseLine, BillOrder, CartLine, OfflineOrder, Order, Restaurant, Table, User } from '../lib/types';
import { describeFailure } from './failure';
import { COPY_PREFIX, knownOrder, pruneOrderCopies, rememberOrder, writeLocalCopy } from './localCopies';
import {
  completeOfflineOrder,
  findOfflineOrder,
  readOfflineOrderRecords,
  removeOfflineOrders,
  upsertOfflineOrder,
} from './offlineOrders';
import { browserQueueEnv, enqueueOperation, paymentPayload, readSyncQueue, type QueueEnv, type SyncPayloads } from './offlineQueue';

export interface OrderFlowApi {
  create: (body: NewOrder) => Promise<{ data: Order }>;
  findOne: (id: string) => Promise<{ data: Order }>;
  completePayment: (id: string) => Promise<{ data: Order }>;
  transferTable: (id: string, newTableId: string) => Promise<unknown>;
}

export interface OrderFlowEnv {
  api: OrderFlowApi;
  queue: QueueEnv;
  isOnline: () => boolean;
  log: Pick<Console, 'error' | 'warn'>;
  /** The order-log step: writes the month's file when a folder is chosen, else nothing. */
  logOrder: (order: BillOrder) => Promise<void>;
}

export function browserOrderFlowEnv(localOrdersPath: string | null | undefined): OrderFlowEnv {
  return {
    api: orderApi,
    queue: browserQueueEnv(),
    isOnline: () => navigator.onLine,
    log: console,
    logOrder: async (order) => {
      if (localOrdersPath) await saveOrderLocally(order, localOrdersPath);
    },
  };
}

type Line = Pick<CartLine, 'id' | 'quantity' | 'price'>;

function orderLines(lines: ReadonlyArray<Line>): NewOrderLine[] {
  return lines.map((line) => ({ menuItemId: line.id, quantity: Math.trunc(line.quantity), price: line.price }));
}

/** The order request: the whole cart as the service should hold it after this placement. */
export function orderBody(
  restaurantId: string | null | undefined,
  tableId: string,
  lines: ReadonlyArray<Line>,
  couponCode: string | null | undefined,
): NewOrder {
  return { restaurantId, tableId, items: orderLines(lines), couponCode: couponCode || null };
}

/**
 * The queued form of an offline placement: the order request with the order's id, the edit it
 * belongs to and, when this terminal knew them, the lines the service held when the edit began.
 */
export function orderEntryPayload(
  order: Pick<OfflineOrder, 'id' | 'restaurantId' | 'tableId' | 'couponCode' | 'editId' | 'baseItems'>,
  lines: ReadonlyArray<Line>,
): SyncPayloads['CREATE_ORDER'] {
  const payload: SyncPayloads['CREATE_ORDER'] = { id: order.id, ...orderBody(order.restaurantId, order.tableId, lines, order.couponCode) };
  if (order.editId) payload.editId = order.editId;
  if (order.baseItems) payload.baseItems = order.baseItems;
  return payload;
}

type ItemLike = { menuItemId?: unknown; id?: unknown; quantity?: unknown; price?: unknown };

function linesOfItems(items: ReadonlyArray<ItemLike>): Line[] {
  return items.map((item) => ({
    id: String(item.menuItemId ?? item.id),
    quantity: Number(item.quantity),
    price: item.price as number | string,
  }));
}

/** Quantities per menu item, as the service counts an order's lines. */
function baseLinesOf(items: ReadonlyArray<ItemLike> | undefined): BaseLine[] {
  const totals = new Map<string, number>();
  for (const line of linesOfItems(items ?? [])) totals.set(line.id, (totals.get(line.id) ?? 0) + line.quantity);
  return [...totals].map(([menuItemId, quantity]) => ({ menuItemId, quantity }));
}

function hasQueuedEdit(env: OrderFlowEnv, orderId: string): boolean {
  return readSyncQueue(env.queue.storage).some((entry) => entry.type === 'CREATE_ORDER' && entry.payload?.id === orderId);
}

function keepCopy(env: OrderFlowEnv, restaurantId: string | null | undefined, order: Order, otherIds: string[] = []): void {
  try {
    rememberOrder(restaurantId, order, otherIds, env.queue.storage);
  } catch (error) {
    env.log.error('Failed to keep a copy of the order:', describeFailure(error));
  }
}

export type LoadedOrder = { source: 'service'; order: Order } | { source: 'offline'; order: OfflineOrder };

/**
 * What this terminal knows of an order without the service: its own edit while that is still
 * queued (the freshest), else the order as last read from the service, else its own record.
 */
function localOrder(env: OrderFlowEnv, restaurantId: string | null | undefined, orderId: string): LoadedOrder | null {
  const record = findOfflineOrder(orderId, env.queue.storage);
  if (record && hasQueuedEdit(env, orderId)) return { source: 'offline', order: record };
  const copy = knownOrder(restaurantId, orderId, env.queue.storage);
  if (copy) return { source: 'service', order: copy };
  return record ? { source: 'offline', order: record } : null;
}

/**
 * One order's details. An order whose offline edit is still queued is this terminal's own
 * record even online: the service does not hold that edit yet, and a cart built from the
 * service would send it again around the queue.
 */
export async function loadOrder(
  env: OrderFlowEnv,
  restaurantId: string | null | undefined,
  orderId: string,
  failureText: string,
): Promise<LoadedOrder | null> {
  if (env.isOnline() && !hasQueuedEdit(env, orderId)) {
    try {
      const { data } = await env.api.findOne(orderId);
      keepCopy(env, restaurantId, data, [orderId]);
      return { source: 'service', order: data };
    } catch (error) {
      env.log.error(failureText, describeFailure(error));
    }
  } else if (!env.isOnline()) {
    env.log.error(failureText);
  }
  return localOrder(env, restaurantId, orderId);
}

export interface Placement {
  restaurantId: string;
  table: Pick<Table, 'id' | 'number' | 'currentOrderId' | 'current_order_id'>;
  tables: readonly Table[];
  user: User;
  restaurant: Restaurant | null;
  cart: readonly CartLine[];
  couponCode: string;
  couponPercent: number;
}

export type Placed =
  | { mode: 'online'; bill: BillOrder }
  | { mode: 'offline'; bill: OfflineOrder; tables: Table[] }
  | { mode: 'failed' };

const now = () => new Date().toISOString();

async function placeOnline(env: OrderFlowEnv, p: Placement): Promise<Placed> {
  let placed: Order;
  try {
    placed = (await env.api.create(orderBody(p.restaurantId, p.table.id, p.cart, p.couponCode))).data;
  } catch (error) {
    env.log.error('Failed to place order:', describeFailure(error));
    return { mode: 'failed' };
  }
  try {
    placed = (await env.api.findOne(placed.id)).data;
  } catch (error) {
    // The service holds the order: show what it answered rather than invite a second placement.
    env.log.warn('Order placed; reading it back failed, showing the placement answer:', describeFailure(error));
  }
  keepCopy(env, p.restaurantId, placed);
  const bill: BillOrder = { ...placed, tableName: p.table.number, timestamp: now(), isDraft: true };
  await env.logOrder(bill);
  return { mode: 'online', bill };
}

interface Edit {
  editId: string;
  baseItems?: BaseLine[];
  billNumber?: string;
}

function serviceBillNumber(value: unknown): string | undefined {
  return value === undefined || value === null || String(value).startsWith('OFF-') ? undefined : String(value);
}

/** The offline edit a placement belongs to: the one still queued, else a new one on what is known. */
function editFor(env: OrderFlowEnv, restaurantId: string, orderId: string, tableHadOrder: boolean): Edit {
  const record = findOfflineOrder(orderId, env.queue.storage);
  const newId = env.queue.newId;
  if (record && hasQueuedEdit(env, orderId)) {
    // A record queued by an older version has no edit: its payload meant the lines it carried.
    return record.editId
      ? { editId: record.editId, baseItems: record.baseItems, billNumber: serviceBillNumber(record.billNumber) }
      : { editId: newId(), baseItems: tableHadOrder ? undefined : [] };
  }
  const known = knownOrder(restaurantId, orderId, env.queue.storage);
  if (known) return { editId: newId(), baseItems: baseLinesOf(known.items), billNumber: serviceBillNumber(known.billNumber) };
  if (record) return { editId: newId(), baseItems: baseLinesOf(record.items) };
  return tableHadOrder ? { editId: newId() } : { editId: newId(), baseItems: [] };
}

function placeOffline(env: OrderFlowEnv, p: Placement): Placed {
  const tableOrderId = currentOrderIdOf(p.table);
  const orderId = tableOrderId ?? env.queue.newId();
  const edit = editFor(env, p.restaurantId, orderId, tableOrderId !== null);
  const totals = computeOrderTotals(p.cart, p.couponPercent, p.restaurant);
  const built = buildOfflineOrder({ ...p.table, currentOrderId: orderId }, p.user, p.cart, p.couponCode || null, totals);
  const order: OfflineOrder = { ...built, editId: edit.editId };
  if (edit.baseItems) order.baseItems = edit.baseItems;
  if (edit.billNumber) order.billNumber = edit.billNumber;
  upsertOfflineOrder(order, env.queue.storage);
  const tables = withTableState(p.tables, p.table.id, 'OCCUPIED', order.id);
  writeLocalCopy(COPY_PREFIX.tables, p.restaurantId, tables, env.queue.storage);
  enqueueOperation('CREATE_ORDER', orderEntryPayload(order, p.cart), env.queue);
  return { mode: 'offline', bill: order, tables };
}

/**
 * Places or updates the selected table's order. While an offline edit of that order is still
 * queued, the change joins it even online, so nothing reaches the service around the queue.
 */
export async function placeOrder(env: OrderFlowEnv, p: Placement): Promise<Placed> {
  const orderId = currentOrderIdOf(p.table);
  if (env.isOnline() && !(orderId && hasQueuedEdit(env, orderId))) return placeOnline(env, p);
  const placed = placeOffline(env, p);
  if (placed.mode === 'offline') await env.logOrder(placed.bill);
  return placed;
}

export interface Completion {
  restaurantId: string;
  orderId: string;
  tableId: string;
  tableName: string | undefined;
  tables: readonly Table[];
  /** The order the document shows, if any: offline it is the final bill when it is this order. */
  billOrder: BillOrder | null;
}

export type Completed =
  | { mode: 'online'; finalBill: BillOrder }
  | { mode: 'offline'; finalBill: BillOrder | null; tables: Table[] }
  | { mode: 'failed' };

function offlineFinalBill(env: OrderFlowEnv, c: Completion, record: OfflineOrder | null): BillOrder | null {
  if (c.billOrder && c.billOrder.id === c.orderId) return { ...c.billOrder, status: 'COMPLETED', isFinalBill: true, isDraft: false };
  if (record) return { ...record, tableName: c.tableName ?? record.tableName, timestamp: now() };
  const known = knownOrder(c.restaurantId, c.orderId, env.queue.storage);
  if (!known) return null;
  return { ...known, status: 'COMPLETED', paymentMethod: 'CASH', tableName: c.tableName, timestamp: now(), isFinalBill: true, isDraft: false };
}

/** Records a cash payment, frees the table and logs the final bill. */
export async function completeOrder(env: OrderFlowEnv, c: Completion): Promise<Completed> {
  if (env.isOnline() && !hasQueuedEdit(env, c.orderId)) {
    let answer: Order;
    try {
      answer = (await env.api.completePayment(c.orderId)).data;
    } catch (error) {
      env.log.error('Failed to complete order:', describeFailure(error));
      return { mode: 'failed' };
    }
    keepCopy(env, c.restaurantId, answer, [c.orderId]);
    const finalBill: BillOrder = { ...answer, tableName: c.tableName, timestamp: now(), isFinalBill: true };
    await env.logOrder(finalBill);
    return { mode: 'online', finalBill };
  }
  const record = completeOfflineOrder(c.orderId, env.queue.storage);
  const finalBill = offlineFinalBill(env, c, record);
  const tables = withTableState(c.tables, c.tableId, 'EMPTY', null);
  writeLocalCopy(COPY_PREFIX.tables, c.restaurantId, tables, env.queue.storage);
  enqueueOperation('COMPLETE_PAYMENT', paymentPayload(c.orderId), env.queue);
  if (finalBill) await env.logOrder(finalBill);
  return { mode: 'offline', finalBill, tables };
}

export type Transferred =
  | { outcome: 'moved' }
  | { outcome: 'offline' }
  /** `message` is the service's own reason, when its answer gave one. */
  | { outcome: 'failed'; message: string | undefined };

/**
 * Moves an open order to another table; the service moves the tables' occupation with it. An
 * offline edit of the order still queued moves along, or its replay would seat the order back
 * at the table it left.
 */
export async function transferOrder(
  env: OrderFlowEnv,
  orderId: string,
  target: Pick<Table, 'id' | 'number'>,
): Promise<Transferred> {
  if (!env.isOnline()) return { outcome: 'offline' };
  try {
    await env.api.transferTable(orderId, target.id);
    const queued = readSyncQueue(env.queue.storage).find((e) => e.type === 'CREATE_ORDER' && e.payload?.id === orderId);
    if (queued) {
      const payload = queued.payload as unknown as SyncPayloads['CREATE_ORDER'];
      enqueueOperation('CREATE_ORDER', { ...payload, tableId: target.id }, env.queue);
      const record = findOfflineOrder(orderId, env.queue.storage);
      if (record) upsertOfflineOrder({ ...record, tableId: target.id, tableName: target.number }, env.queue.storage);
    }
    return { outcome: 'moved' };
  } catch (error) {
    env.log.error('Failed to transfer table:', describeFailure(error));
    return { outcome: 'failed', message: apiErrorMessage(error) };
  }
}

/**
 * A table list fresh from the service: copies of orders no table holds any more are dropped,
 * except those with changes still queued.
 */
export function tablesFetched(restaurantId: string | null | undefined, tables: readonly Table[], storage: Storage = localStorage): void {
  const queued = new Set<string>();
  for (const entry of readSyncQueue(storage)) {
    if ((entry.type === 'CREATE_ORDER' || entry.type === 'COMPLETE_PAYMENT') && typeof entry.payload?.id === 'string') {
      queued.add(entry.payload.id);
    }
  }
  try {
    pruneOrderCopies(restaurantId, tables, queued, storage);
  } catch (error) {
    console.error('Failed to tidy the order copies:', describeFailure(error));
  }
}

/** After the service has taken a queued placement: its answer is what this terminal now knows. */
export function placementSynced(storage: KeyValueStorage, queuedId: unknown, sentId: unknown, answer: unknown): void {
  const order = answer as Order | undefined;
  if (!order || typeof order !== 'object' || !order.id) return;
  const ids = [queuedId, sentId].filter((id): id is string => typeof id === 'string' && id !== '');
  rememberOrder(order.restaurantId, order, ids, storage);
}

/** After the service has taken a queued payment: the order's offline records are done with. */
export function paymentSynced(storage: KeyValueStorage, queuedId: unknown, sentId: unknown, answer: unknown): void {
  const ids = [queuedId, sentId].filter((id): id is string => typeof id === 'string' && id !== '');
  removeOfflineOrders(ids, storage);
  const order = answer as Order | undefined;
  if (order && typeof order === 'object' && order.id) rememberOrder(order.restaurantId, order, ids, storage);
}

/**
 * The entries an older version's order records stand for, when it kept no queue: a placement
 * per order (the lines it carried) and, for a paid one, its payment. Throws on a record that
 * cannot be read.
 */
export function legacyOrderOperations(storage: KeyValueStorage): Array<
  { type: 'CREATE_ORDER'; payload: Record<string, unknown> } | { type: 'COMPLETE_PAYMENT'; payload: SyncPayloads['COMPLETE_PAYMENT'] }
> {
  const records = readOfflineOrderRecords(storage);
  if (!Array.isArray(records)) return [];
  const operations: ReturnType<typeof legacyOrderOperations> = [];
  const seen = new Set<unknown>();
  for (const record of records as Array<Record<string, unknown>>) {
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
