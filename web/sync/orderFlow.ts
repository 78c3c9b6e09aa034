// Placing, updating, completing and moving an order, online and offline: the one road every
// screen takes, so the order body, the offline records, the copies and the queue stay in step.
import {
  expectAnswer,
  isNotTheAnswer,
  isOrder,
  isOrderOf,
  isPaidOrderOf,
  isTableList,
  NotTheAnswer,
  orderApi,
  serviceReason,
  tableApi,
  type BilledPayment,
  type NewOrder,
  type NewOrderLine,
} from '../api';
import { saveOrderLocally } from '../lib/desktop';
import { billGstRate, buildOfflineOrder, cartLineKey, computeOrderTotals, currentOrderIdOf, readNumber } from '../lib/pricing';
import type { ListableStorage } from '../lib/storage';
import { withTableState } from '../lib/tables';
import type { BaseLine, BillOrder, CartLine, OfflineOrder, Order, Restaurant, SyncQueueEntry, Table, User } from '../lib/types';
import { connection, isOnline } from './connection';
import { droppedIn, type DroppedEntry } from './droppedEntries';
import { describeFailure, failureStatus, isNoAnswer } from './failure';
import { COPY_PREFIX, knownOrder, pruneOrderCopies, rememberOrder, writeLocalCopy } from './localCopies';
import { findOfflineOrder, orderRecords, type OrderRecords } from './offlineOrders';
import { browserQueueEnv, keepOfflineChange, paymentPayload, readSyncQueue, type QueueEnv, type SyncPayloads } from './offlineQueue';

export interface OrderFlowApi {
  create: (body: NewOrder) => Promise<{ data: Order }>;
  findOne: (id: string) => Promise<{ data: Order }>;
  completePayment: (id: string, billed?: BilledPayment) => Promise<{ data: Order }>;
  transferTable: (id: string, newTableId: string) => Promise<unknown>;
}

export interface OrderFlowEnv {
  api: OrderFlowApi;
  queue: QueueEnv;
  isOnline: () => boolean;
  log: Pick<Console, 'error' | 'warn'>;
  /** The order-log step: writes the month's file when a folder is chosen, else nothing. */
  logOrder: (order: BillOrder) => Promise<void>;
  /**
   * Told when a call was answered with something other than what was asked: the terminal then
   * counts as offline until the service answers its next check, which sends what was queued.
   */
  unanswered?: () => void;
}

export function browserOrderFlowEnv(localOrdersPath: string | null | undefined): OrderFlowEnv {
  return {
    api: orderApi,
    queue: browserQueueEnv(),
    isOnline,
    log: console,
    logOrder: async (order) => {
      if (localOrdersPath) await saveOrderLocally(order, localOrdersPath);
    },
    unanswered: () => connection.noAnswer(),
  };
}

/** A failure that was an answer other than the one asked for counts, for the connection, as none. */
function noteFailure(env: OrderFlowEnv, error: unknown): void {
  if (isNotTheAnswer(error)) env.unanswered?.();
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

/** What a bill was priced with, carried by a queued placement so its replay is priced alike. */
export interface BillPricing {
  couponPercentage: number | null;
  gstRate: number;
}

/**
 * The queued form of an offline placement: the order request with the order's id, the edit it
 * belongs to, the lines the service held when the edit began (when this terminal knew them),
 * the rates the bill used and when the order was first placed.
 */
export function orderEntryPayload(
  order: Pick<OfflineOrder, 'id' | 'restaurantId' | 'tableId' | 'couponCode' | 'editId' | 'baseItems'> & { createdAt?: string },
  lines: ReadonlyArray<Line>,
  pricing?: BillPricing,
): SyncPayloads['CREATE_ORDER'] {
  const payload: SyncPayloads['CREATE_ORDER'] = { id: order.id, ...orderBody(order.restaurantId, order.tableId, lines, order.couponCode) };
  if (order.editId) payload.editId = order.editId;
  if (order.baseItems) payload.baseItems = order.baseItems;
  if (pricing) {
    payload.couponPercentage = pricing.couponPercentage;
    payload.gstRate = pricing.gstRate;
  }
  if (order.createdAt) payload.placedAt = order.createdAt;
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

/** Quantities per menu item and unit price, as the service tells an order's lines apart. */
function baseLinesOf(items: ReadonlyArray<ItemLike> | undefined): BaseLine[] {
  const totals = new Map<string, BaseLine>();
  for (const line of linesOfItems(items ?? [])) {
    const key = cartLineKey(line);
    const known = totals.get(key);
    if (known) known.quantity += line.quantity;
    else totals.set(key, { menuItemId: line.id, quantity: line.quantity, price: readNumber(line.price) });
  }
  return [...totals.values()];
}

/** The lines and amount of a bill, as a payment names what it was for. */
export function billedOf(bill: Pick<Order, 'items' | 'finalAmount'> | Pick<OfflineOrder, 'items' | 'finalAmount'>): BilledPayment {
  const items = (bill.items ?? []) as ReadonlyArray<ItemLike>;
  return { billedAmount: readNumber(bill.finalAmount), billedItems: orderLines(linesOfItems(items)) };
}

/** The cart as the screen shows it, when a person completes from the cart panel. */
export function billedOfCart(cart: ReadonlyArray<Line>, total: number): BilledPayment {
  return { billedAmount: total, billedItems: orderLines(cart) };
}

function queues(queue: ReadonlyArray<SyncQueueEntry>, type: SyncQueueEntry['type'], orderId: string): boolean {
  return queue.some((entry) => entry.type === type && entry.payload?.id === orderId);
}

/**
 * The queue as stored; empty when the terminal's database cannot be read (a broken or locked
 * profile): nothing in it could be sent either, so a press goes on online without it, and one
 * that must keep a change is told that it could not.
 */
async function queuedNow(env: OrderFlowEnv): Promise<SyncQueueEntry[]> {
  try {
    return await readSyncQueue(env.queue.kept);
  } catch (error) {
    env.log.error('Failed to read the offline queue:', describeFailure(error));
    return [];
  }
}

/** The order's record; none when the terminal's database cannot be read. */
async function recordOf(env: OrderFlowEnv, orderId: string): Promise<OfflineOrder | null> {
  try {
    return await findOfflineOrder(orderId, env.queue.kept);
  } catch (error) {
    env.log.error('Failed to read the offline order records:', describeFailure(error));
    return null;
  }
}

async function hasQueuedEdit(env: OrderFlowEnv, orderId: string): Promise<boolean> {
  return queues(await queuedNow(env), 'CREATE_ORDER', orderId);
}

/**
 * Paid on this terminal, its payment sent or not: such an order takes no more lines. (One paid
 * elsewhere is refused by the service, which knows it is paid.)
 */
async function isPaidHere(env: OrderFlowEnv, orderId: string): Promise<boolean> {
  if (queues(await queuedNow(env), 'COMPLETE_PAYMENT', orderId)) return true;
  return (await recordOf(env, orderId))?.status === 'COMPLETED';
}

/** The order asked for by `orderId`, read from the service; anything else fails as no answer. */
async function readOrder(env: OrderFlowEnv, restaurantId: string | null | undefined, orderId: string): Promise<Order> {
  const { data } = await env.api.findOne(orderId);
  if (!isOrderOf(data, idsOf(env, restaurantId, orderId))) throw new NotTheAnswer('the order asked for');
  return data;
}

/** The ids an order goes by here: the one asked with and, once read, the service's own. */
function idsOf(env: OrderFlowEnv, restaurantId: string | null | undefined, orderId: string): string[] {
  const known = knownOrder(restaurantId, orderId, env.queue.storage);
  return known ? [orderId, String(known.id)] : [orderId];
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
async function localOrder(env: OrderFlowEnv, restaurantId: string | null | undefined, orderId: string): Promise<LoadedOrder | null> {
  const record = await recordOf(env, orderId);
  if (record && (await hasQueuedEdit(env, orderId))) return { source: 'offline', order: record };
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
  if (env.isOnline() && !(await hasQueuedEdit(env, orderId))) {
    try {
      const data = await readOrder(env, restaurantId, orderId);
      keepCopy(env, restaurantId, data, [orderId]);
      return { source: 'service', order: data };
    } catch (error) {
      env.log.error(failureText, describeFailure(error));
      noteFailure(env, error);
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
  /** The GST rate of the order being changed, where it carries one; else the restaurant's counts. */
  gstRate?: number | null;
}

export type Placed =
  | { mode: 'online'; bill: BillOrder }
  /** Kept for the queue; `unanswered` when it went online first and got no answer. */
  | { mode: 'offline'; bill: OfflineOrder; tables: Table[]; unanswered?: true }
  /** The order stands otherwise than this cart (taken or paid meanwhile); `message` says how. */
  | { mode: 'refused'; message: string }
  /** Not placed; `message` is the service's reason when it gave one. */
  | { mode: 'failed'; message?: string };

export const PAID_ORDER_MESSAGE = 'This order has already been paid';

/** Told when a placement or payment got no answer and was kept for the queue instead. */
export const UNANSWERED_ORDER_TEXT =
  'The service did not answer: the order is kept on this terminal and will be sent when the connection returns.';
export const UNANSWERED_PAYMENT_TEXT =
  'The service did not answer: the payment is kept on this terminal and will be sent when the connection returns.';

const now = () => new Date().toISOString();

/** The edit a placement makes: the order it names and the lines the service held before it. */
interface OnlineEdit {
  orderId: string;
  editId: string;
  baseItems: BaseLine[];
}

/**
 * An online placement names its order and edit, so a lost answer followed by a retry or an
 * offline retake is the same order and edit. An occupied table whose order this terminal never
 * read is sent as the whole cart, as before.
 */
function onlineEditFor(env: OrderFlowEnv, p: Placement): OnlineEdit | null {
  const tableOrderId = currentOrderIdOf(p.table);
  if (!tableOrderId) return { orderId: env.queue.newId(), editId: env.queue.newId(), baseItems: [] };
  const known = knownOrder(p.restaurantId, tableOrderId, env.queue.storage);
  return known ? { orderId: tableOrderId, editId: env.queue.newId(), baseItems: baseLinesOf(known.items) } : null;
}

async function placeOnline(env: OrderFlowEnv, p: Placement): Promise<Placed> {
  const edit = onlineEditFor(env, p);
  const body = orderBody(p.restaurantId, p.table.id, p.cart, p.couponCode);
  if (edit) Object.assign(body, { id: edit.orderId, editId: edit.editId, baseItems: edit.baseItems, online: true });
  let placed: Order;
  try {
    const { data } = await env.api.create(body);
    // Only the order itself says it was placed; any other 200 is as good as none.
    if (!isOrder(data)) throw new NotTheAnswer('the order placed');
    placed = data;
  } catch (error) {
    env.log.error('Failed to place order:', describeFailure(error));
    noteFailure(env, error);
    // It may have arrived: the retake goes through the queue as the very same order and edit.
    if (edit && isNoAnswer(error)) {
      const kept = await placeAndLogOffline(env, p, edit);
      return kept.mode === 'offline' ? { ...kept, unanswered: true } : kept;
    }
    const message = serviceReason(error);
    return failureStatus(error) === 409 && message ? { mode: 'refused', message } : { mode: 'failed', message };
  }
  try {
    placed = await readOrder(env, p.restaurantId, String(placed.id));
  } catch (error) {
    // The service holds the order: show what it answered rather than invite a second placement.
    env.log.warn('Order placed; reading it back failed, showing the placement answer:', describeFailure(error));
  }
  keepCopy(env, p.restaurantId, placed, edit ? [edit.orderId] : []);
  // The tables copy learns of the order too: should the next call get no answer, the screen
  // falls back to the copy, and a table shown empty there would take a second order.
  try {
    writeLocalCopy(COPY_PREFIX.tables, p.restaurantId, withTableState(p.tables, p.table.id, 'OCCUPIED', placed.id), env.queue.storage);
  } catch (error) {
    env.log.error('Failed to keep a copy of the tables:', describeFailure(error));
  }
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

/** Did the service refuse this edit for good (it waits in the "not sent" list)? */
function refusedEdit(dropped: ReadonlyArray<DroppedEntry>, editId: string | undefined): boolean {
  return !!editId && dropped.some((d) => d.entry.type === 'CREATE_ORDER' && d.entry.payload?.editId === editId);
}

/** What the terminal holds of an order as a placement begins, read inside that placement's change. */
interface Held {
  record: OfflineOrder | null;
  queued: boolean;
  dropped: ReadonlyArray<DroppedEntry>;
}

/**
 * The offline edit a placement belongs to: the one still queued, else a new one whose base is
 * what the service acknowledged: its answer or read (kept as the copy), else the lines of this
 * terminal's last edit that it took, never those of an edit it refused.
 */
function editFor(env: OrderFlowEnv, restaurantId: string, orderId: string, tableHadOrder: boolean, held: Held): Edit {
  const { record } = held;
  const newId = env.queue.newId;
  if (record && held.queued) {
    // A record queued by an older version has no edit: its payload meant the lines it carried.
    return record.editId
      ? { editId: record.editId, baseItems: record.baseItems, billNumber: serviceBillNumber(record.billNumber) }
      : { editId: newId(), baseItems: tableHadOrder ? undefined : [] };
  }
  const known = knownOrder(restaurantId, orderId, env.queue.storage);
  if (known) return { editId: newId(), baseItems: baseLinesOf(known.items), billNumber: serviceBillNumber(known.billNumber) };
  if (record) return { editId: newId(), baseItems: refusedEdit(held.dropped, record.editId) ? record.baseItems : baseLinesOf(record.items) };
  return tableHadOrder ? { editId: newId() } : { editId: newId(), baseItems: [] };
}

/**
 * One change: the queue entry (what reaches the service), the order record and the tables copy
 * are kept together or not at all (NotKeptError), committed to the disk before the bill may be shown.
 */
async function placeOffline(env: OrderFlowEnv, p: Placement, online?: OnlineEdit): Promise<Placed> {
  const tableOrderId = currentOrderIdOf(p.table);
  const orderId = online?.orderId ?? tableOrderId ?? env.queue.newId();
  return keepOfflineChange(env.queue, async (change) => {
    const records = orderRecords(change.tx);
    const earlier = await records.find(orderId);
    const held: Held = { record: earlier, queued: queues(await change.entries(), 'CREATE_ORDER', orderId), dropped: await droppedIn(change.tx) };
    const edit: Edit = online
      ? { editId: online.editId, baseItems: online.baseItems }
      : editFor(env, p.restaurantId, orderId, tableOrderId !== null, held);
    const totals = computeOrderTotals(p.cart, p.couponPercent, billGstRate({ gstRate: p.gstRate }, p.restaurant));
    const built = buildOfflineOrder({ ...p.table, currentOrderId: orderId }, p.user, p.cart, p.couponCode || null, totals);
    const order: OfflineOrder = { ...built, editId: edit.editId, createdAt: earlier?.createdAt ?? built.createdAt };
    if (edit.baseItems) order.baseItems = edit.baseItems;
    if (edit.billNumber) order.billNumber = edit.billNumber;
    const pricing: BillPricing = { couponPercentage: p.couponCode && p.couponPercent > 0 ? p.couponPercent : null, gstRate: totals.gstRate };
    await change.enqueue('CREATE_ORDER', orderEntryPayload(order, p.cart, pricing));
    await records.upsert(order);
    const tables = withTableState(p.tables, p.table.id, 'OCCUPIED', order.id);
    change.copy(COPY_PREFIX.tables, p.restaurantId, tables);
    return { mode: 'offline', bill: order, tables } as const;
  });
}

async function placeAndLogOffline(env: OrderFlowEnv, p: Placement, online?: OnlineEdit): Promise<Placed> {
  const placed = await placeOffline(env, p, online);
  if (placed.mode === 'offline') await env.logOrder(placed.bill);
  return placed;
}

/**
 * Places or updates the selected table's order. While an offline edit of that order is still
 * queued, the change joins it even online, so nothing reaches the service around the queue.
 * An order paid here or queued for payment takes no more lines.
 */
export async function placeOrder(env: OrderFlowEnv, p: Placement): Promise<Placed> {
  const orderId = currentOrderIdOf(p.table);
  if (orderId && (await isPaidHere(env, orderId))) return { mode: 'refused', message: PAID_ORDER_MESSAGE };
  if (env.isOnline() && !(orderId && (await hasQueuedEdit(env, orderId)))) return placeOnline(env, p);
  return placeAndLogOffline(env, p);
}

export interface Completion {
  restaurantId: string;
  orderId: string;
  tableId: string;
  tableName: string | undefined;
  tables: readonly Table[];
  /** The order the document shows, if any: offline it is the final bill when it is this order. */
  billOrder: BillOrder | null;
  /** What the person completing was shown for this order; online the payment must come to it. */
  billed: BilledPayment | null;
}

export type Completed =
  | { mode: 'online'; finalBill: BillOrder }
  /** Kept for the queue; `unanswered` when it went online first and got no answer. */
  | { mode: 'offline'; finalBill: BillOrder; tables: Table[]; unanswered?: true }
  /** The order no longer comes to what was billed: nothing was recorded; `current` is its bill now. */
  | { mode: 'refused'; message: string; current: BillOrder | null }
  /** Not paid; `message` is the service's reason when it gave one. */
  | { mode: 'failed'; message?: string };

function offlineFinalBill(env: OrderFlowEnv, c: Completion, record: OfflineOrder | null): BillOrder | null {
  if (c.billOrder && c.billOrder.id === c.orderId) return { ...c.billOrder, status: 'COMPLETED', isFinalBill: true, isDraft: false };
  if (record) return { ...record, tableName: c.tableName ?? record.tableName, timestamp: now() };
  const known = knownOrder(c.restaurantId, c.orderId, env.queue.storage);
  if (!known) return null;
  return { ...known, status: 'COMPLETED', paymentMethod: 'CASH', tableName: c.tableName, timestamp: now(), isFinalBill: true, isDraft: false };
}

/** The payment entry, the paid record and the freed table in one change, committed before the final bill is shown. */
async function completeOffline(env: OrderFlowEnv, c: Completion): Promise<Completed> {
  const tables = withTableState(c.tables, c.tableId, 'EMPTY', null);
  const finalBill = await keepOfflineChange(env.queue, async (change) => {
    const records = orderRecords(change.tx);
    const record = await records.find(c.orderId);
    const paid: OfflineOrder | null = record && { ...record, status: 'COMPLETED', paymentMethod: 'CASH', isFinalBill: true, isDraft: false };
    const bill = offlineFinalBill(env, c, paid);
    // Without a bill this terminal can show, there is no amount the guest could be asked for.
    if (!bill) return null;
    const billed = billedOf(bill);
    await change.enqueue('COMPLETE_PAYMENT', paymentPayload(c.orderId, { amount: billed.billedAmount, items: billed.billedItems }, now()));
    await records.complete(c.orderId);
    change.copy(COPY_PREFIX.tables, c.restaurantId, tables);
    return bill;
  });
  if (!finalBill) {
    env.log.error('Failed to complete order: this terminal holds no bill for it');
    return { mode: 'failed' };
  }
  await env.logOrder(finalBill);
  return { mode: 'offline', finalBill, tables };
}

async function currentBill(env: OrderFlowEnv, c: Completion): Promise<BillOrder | null> {
  try {
    const data = await readOrder(env, c.restaurantId, c.orderId);
    keepCopy(env, c.restaurantId, data, [c.orderId]);
    return { ...data, tableName: c.tableName, timestamp: now(), isDraft: true };
  } catch (error) {
    env.log.error('Failed to read the order after a refused payment:', describeFailure(error));
    return null;
  }
}

/**
 * Records a cash payment for what the guest was billed, frees the table and logs the final
 * bill. The service refuses a payment when the order no longer comes to that bill.
 */
export async function completeOrder(env: OrderFlowEnv, c: Completion): Promise<Completed> {
  if (!env.isOnline() || (await hasQueuedEdit(env, c.orderId))) return completeOffline(env, c);
  const known = knownOrder(c.restaurantId, c.orderId, env.queue.storage);
  const billed = c.billed ?? (c.billOrder?.id === c.orderId ? billedOf(c.billOrder) : known ? billedOf(known) : undefined);
  let answer: Order;
  try {
    const { data } = await env.api.completePayment(c.orderId, billed);
    // Only that order, completed, says it was paid; any other 200 is as good as none.
    if (!isPaidOrderOf(data, [c.orderId, known?.id === undefined ? null : String(known.id)])) throw new NotTheAnswer('the order paid');
    answer = data;
  } catch (error) {
    env.log.error('Failed to complete order:', describeFailure(error));
    noteFailure(env, error);
    // It may have arrived: the payment is queued for this order and sent again, never twice.
    if (isNoAnswer(error)) {
      const kept = await completeOffline(env, c);
      return kept.mode === 'offline' ? { ...kept, unanswered: true } : kept;
    }
    const message = serviceReason(error);
    if (failureStatus(error) === 409) {
      return { mode: 'refused', message: message ?? 'Failed to complete order.', current: await currentBill(env, c) };
    }
    return { mode: 'failed', message };
  }
  keepCopy(env, c.restaurantId, answer, [c.orderId]);
  const finalBill: BillOrder = { ...answer, tableName: c.tableName, timestamp: now(), isFinalBill: true };
  await env.logOrder(finalBill);
  return { mode: 'online', finalBill };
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
  const queuedEdit = await hasQueuedEdit(env, orderId);
  try {
    await env.api.transferTable(orderId, target.id);
  } catch (error) {
    env.log.error('Failed to transfer table:', describeFailure(error));
    // Unanswered, it is the offline case: a move is made only while the service answers.
    if (isNoAnswer(error)) return { outcome: 'offline' };
    return { outcome: 'failed', message: serviceReason(error) };
  }
  if (!queuedEdit) return { outcome: 'moved' };
  try {
    await keepOfflineChange(env.queue, async (change) => {
      const queued = (await change.entries()).find((e) => e.type === 'CREATE_ORDER' && e.payload?.id === orderId);
      if (!queued) return;
      const payload = queued.payload as unknown as SyncPayloads['CREATE_ORDER'];
      await change.enqueue('CREATE_ORDER', { ...payload, tableId: target.id });
      const records = orderRecords(change.tx);
      const record = await records.find(orderId);
      if (record) await records.upsert({ ...record, tableId: target.id, tableName: target.number });
    });
  } catch (error) {
    // The service has moved it, and a replay never moves an order back: only this terminal's
    // record of the edit keeps the old table.
    env.log.error('Table transferred; its queued edit could not be moved with it:', describeFailure(error));
  }
  return { outcome: 'moved' };
}

/** The service's table list for the floor screens; what it answers tidies the order copies. */
export async function fetchTables(restaurantId: string): Promise<{ data: Table[] }> {
  const answer = await expectAnswer(tableApi.findAll(restaurantId), isTableList, 'the tables');
  void tablesFetched(restaurantId, answer.data);
  return answer;
}

/**
 * A table list fresh from the service: copies of orders no table holds any more are dropped,
 * except those with changes still queued.
 */
export async function tablesFetched(
  restaurantId: string | null | undefined,
  tables: readonly Table[],
  env: Pick<QueueEnv, 'kept' | 'storage'> = browserQueueEnv(),
): Promise<void> {
  const queued = new Set<string>();
  let entries: SyncQueueEntry[];
  try {
    entries = await readSyncQueue(env.kept);
  } catch (error) {
    console.error('Failed to tidy the order copies:', describeFailure(error));
    return;
  }
  for (const entry of entries) {
    if ((entry.type === 'CREATE_ORDER' || entry.type === 'COMPLETE_PAYMENT') && typeof entry.payload?.id === 'string') {
      queued.add(entry.payload.id);
    }
  }
  try {
    pruneOrderCopies(restaurantId, tables, queued, env.storage);
  } catch (error) {
    console.error('Failed to tidy the order copies:', describeFailure(error));
  }
}

/** After the service has taken a queued placement: its answer is what this terminal now knows. */
export function placementSynced(storage: ListableStorage, queuedId: unknown, sentId: unknown, answer: unknown): void {
  const order = answer as Order | undefined;
  if (!order || typeof order !== 'object' || !order.id) return;
  const ids = [queuedId, sentId].filter((id): id is string => typeof id === 'string' && id !== '');
  rememberOrder(order.restaurantId, order, ids, storage);
}

/** After the service has taken a queued payment: the order's offline records are done with. */
export function paymentSynced(records: OrderRecords, storage: ListableStorage, queuedId: unknown, sentId: unknown, answer: unknown): void {
  const ids = [queuedId, sentId].filter((id): id is string => typeof id === 'string' && id !== '');
  records.remove(ids);
  const order = answer as Order | undefined;
  if (order && typeof order === 'object' && order.id) rememberOrder(order.restaurantId, order, ids, storage);
}
