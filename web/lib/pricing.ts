// The one definition of an order's amounts, and the readers of stored orders.
import type { CartLine, OfflineOrder, Order, Restaurant, Table, User } from './types';

export interface OrderTotals {
  subtotal: number;
  discount: number;
  taxable: number;
  gstRate: number;
  tax: number;
  total: number;
}

export interface OrderAmounts {
  subtotal: number;
  discount: number;
  tax: number;
  final: number;
}

/** Which bill reads the amounts: the order screen's or the floor screen's. */
export type BillVariant = 'pos' | 'floor';

/** Which rule rebuilds cart lines: an order from the service or an OfflineOrder record. */
export type OrderSource = 'service' | 'offline';

const DEFAULT_GST_RATE = 5;
const DEFAULT_ITEM_IMAGE = '🍽️';

/** The decimal number at the start of a text; a number stays itself; anything else is 0. */
export function readNumber(value: unknown): number {
  if (typeof value === 'number') return Number.isNaN(value) ? 0 : value;
  if (typeof value === 'string') {
    const parsed = Number.parseFloat(value);
    return Number.isNaN(parsed) ? 0 : parsed;
  }
  return 0;
}

/** A unit price in whole paise, the grain at which the cart and the service tell lines apart. */
export function pricePaise(value: unknown): number {
  return Math.round(readNumber(value) * 100);
}

/** One cart line per menu item and unit price: the key a tap and a line's buttons act on. */
export function cartLineKey(line: Pick<CartLine, 'id' | 'price'>): string {
  return `${line.id}@${pricePaise(line.price)}`;
}

export function readWholeNumber(value: unknown): number {
  return Math.trunc(readNumber(value));
}

export function gstRateOf(restaurant: Pick<Restaurant, 'gstPercentage'> | null | undefined): number {
  const raw = restaurant?.gstPercentage;
  if (raw === undefined || raw === null || raw === '') return DEFAULT_GST_RATE;
  const rate = readNumber(raw);
  return rate === 0 ? DEFAULT_GST_RATE : rate;
}

/** Computed in this order of operations and never rounded; only display rounds. */
export function computeOrderTotals(
  lines: ReadonlyArray<Pick<CartLine, 'price' | 'quantity'>>,
  couponPercent: number,
  restaurant: Pick<Restaurant, 'gstPercentage'> | null | undefined,
): OrderTotals {
  let subtotal = 0;
  for (const line of lines) subtotal += readNumber(line.price) * line.quantity;
  const discount = (couponPercent / 100) * subtotal;
  const taxable = subtotal - discount;
  const gstRate = gstRateOf(restaurant);
  const tax = (gstRate / 100) * taxable;
  return { subtotal, discount, taxable, gstRate, tax, total: taxable + tax };
}

export function couponPercentFromOrder(order: Pick<Order, 'discountAmount' | 'totalAmount'>): number {
  const subtotal = readNumber(order.totalAmount);
  return subtotal > 0 ? (readNumber(order.discountAmount) / subtotal) * 100 : 0;
}

export function cartLinesFromOrder(order: Order | OfflineOrder, source: OrderSource): CartLine[] {
  const items = (order.items ?? []) as unknown as Array<Record<string, unknown>>;
  return items.map((item) => {
    const price = readNumber(item.price);
    const quantity = readWholeNumber(item.quantity);
    if (source === 'offline') {
      return {
        id: String(item.menuItemId ?? item.id),
        name: String(item.name ?? ''),
        price,
        quantity,
        category: typeof item.category === 'string' ? item.category : '',
        image: typeof item.image === 'string' && item.image ? item.image : DEFAULT_ITEM_IMAGE,
      };
    }
    const menuItem = item.menuItem as
      | { name?: string; image?: string; category?: { name?: string } | null }
      | null
      | undefined;
    return {
      id: String(item.menuItemId),
      name: String(menuItem?.name || item.menuItemName || ''),
      price,
      quantity,
      category: menuItem?.category?.name || '',
      image: menuItem?.image || DEFAULT_ITEM_IMAGE,
    };
  });
}

const AMOUNT_KEYS: Record<BillVariant, Record<keyof OrderAmounts, string[]>> = {
  pos: {
    subtotal: ['total_amount', 'totalAmount'],
    discount: ['discountAmount', 'discount_amount'],
    tax: ['tax_amount', 'taxAmount'],
    final: ['final_amount', 'finalAmount'],
  },
  floor: {
    subtotal: ['totalAmount'],
    discount: ['discountAmount'],
    tax: ['taxAmount'],
    final: ['finalAmount'],
  },
};

function firstAmount(order: Record<string, unknown>, keys: string[]): number {
  for (const key of keys) {
    const value = order[key];
    if (value === undefined || value === null || value === '') continue;
    const amount = readNumber(value);
    if (amount !== 0) return amount;
  }
  return 0;
}

/** The amounts stored in an order; bills never recompute them from the items. */
export function readOrderAmounts(order: Order | OfflineOrder, variant: BillVariant): OrderAmounts {
  const record = order as unknown as Record<string, unknown>;
  const keys = AMOUNT_KEYS[variant];
  return {
    subtotal: firstAmount(record, keys.subtotal),
    discount: firstAmount(record, keys.discount),
    tax: firstAmount(record, keys.tax),
    final: firstAmount(record, keys.final),
  };
}

/** "OFF-" and a number from 1000 to 9999; not unique, drawn anew on every offline placement. */
export function newOfflineBillNumber(random: () => number = Math.random): string {
  return `OFF-${Math.floor(1000 + random() * 9000)}`;
}

export function currentOrderIdOf(table: Pick<Table, 'currentOrderId' | 'current_order_id'>): string | null {
  return table.currentOrderId || table.current_order_id || null;
}

export function buildOfflineOrder(
  table: Pick<Table, 'id' | 'number' | 'currentOrderId' | 'current_order_id'>,
  user: Pick<User, 'restaurantId'> | null,
  lines: ReadonlyArray<CartLine>,
  couponCode: string | null | undefined,
  totals: OrderTotals,
): OfflineOrder {
  const now = new Date().toISOString();
  return {
    id: currentOrderIdOf(table) ?? crypto.randomUUID(),
    restaurantId: user?.restaurantId,
    tableId: table.id,
    tableName: table.number || 'N/A',
    status: 'PENDING',
    items: lines.map((line) => ({
      id: crypto.randomUUID(),
      menuItemId: line.id,
      name: line.name,
      price: line.price,
      quantity: line.quantity,
      menu_item: { name: line.name },
    })),
    couponCode: couponCode || null,
    discountAmount: totals.discount,
    totalAmount: totals.subtotal,
    taxAmount: totals.tax,
    finalAmount: totals.total,
    billNumber: newOfflineBillNumber(),
    isDraft: true,
    createdAt: now,
    updatedAt: now,
  };
}
