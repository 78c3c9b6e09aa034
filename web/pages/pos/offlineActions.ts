// Offline placing and completing: copies and the order records first, then the queue
// (which announces the change), all within one stretch without a wait.
import { buildOfflineOrder, computeOrderTotals } from '../../lib/pricing';
import type { CartLine, OfflineOrder, Restaurant, Table, User } from '../../lib/types';
import { completeOfflineOrder, upsertOfflineOrder } from '../../store/offlineOrders';
import { enqueueOperation, orderPayload, paymentPayload } from '../../sync/offlineQueue';
import { COPY_PREFIX, writeLocalCopy } from '../../sync/localCopies';
import { withTableState } from './posLogic';

export interface OfflinePlacement {
  table: Pick<Table, 'id' | 'number' | 'currentOrderId' | 'current_order_id'>;
  tables: readonly Table[];
  user: User;
  restaurantId: string;
  restaurant: Restaurant | null;
  cart: readonly CartLine[];
  couponCode: string;
  couponPercent: number;
}

export function placeOrderOffline(p: OfflinePlacement): { order: OfflineOrder; tables: Table[] } {
  const totals = computeOrderTotals(p.cart, p.couponPercent, p.restaurant);
  const order = buildOfflineOrder(p.table, p.user, p.cart, p.couponCode || null, totals);
  upsertOfflineOrder(order);
  const tables = withTableState(p.tables, p.table.id, 'OCCUPIED', order.id);
  writeLocalCopy(COPY_PREFIX.tables, p.restaurantId, tables);
  enqueueOperation('CREATE_ORDER', orderPayload(order.id, p.restaurantId, p.table.id, p.cart, p.couponCode));
  return { order, tables };
}

export function completeOrderOffline(
  orderId: string,
  tableId: string,
  tables: readonly Table[],
  restaurantId: string,
): { record: OfflineOrder | null; tables: Table[] } {
  const record = completeOfflineOrder(orderId);
  const next = withTableState(tables, tableId, 'EMPTY', null);
  writeLocalCopy(COPY_PREFIX.tables, restaurantId, next);
  enqueueOperation('COMPLETE_PAYMENT', paymentPayload(orderId));
  return { record, tables: next };
}
