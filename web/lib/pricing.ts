// The one definition of an order's amounts, and the readers of stored orders.
import { paiseOf } from './money';
import type { CartLine, OfflineOrder, Order, Restaurant, Table, User } from './types';

export interface OrderTotals {
  subtotal: number;
  discount: number;
  taxable: number;
  /** The rates the amounts were computed with. */
  couponPercent: number;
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
  return paiseOf(readNumber(value));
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

/**
 * A rate in percent as whole millionths of a percent: its shortest decimal form (the text the
 * rate prints as), rounded half up at the sixth decimal and held to 0–100. Counting from the
 * decimal text keeps 12.5 % exactly 12.5 %, however its double sits.
 */
export function rateMillionths(rate: number): bigint {
  if (!(rate > 0) || !Number.isFinite(rate)) return 0n;
  if (rate >= 100) return 100_000_000n;
  const [mantissa, exponentText] = String(rate).split('e');
  const [whole, fraction = ''] = mantissa.split('.');
  // rate = digits × 10^-shift
  const shift = fraction.length - Number(exponentText ?? 0) - 6;
  const digits = BigInt(whole + fraction);
  if (shift <= 0) return digits * 10n ** BigInt(-shift);
  const unit = 10n ** BigInt(shift);
  return (digits * 2n + unit) / (unit * 2n);
}

/** paise × rate %, to the whole paisa, an exact half going up. */
function shareOf(paise: bigint, millionths: bigint): bigint {
  const unit = 100_000_000n; // 100 % in millionths
  return (paise * millionths * 2n + unit) / (unit * 2n);
}

/**
 * The amount rule, the same as the service's: the subtotal is the sum of each line's unit price
 * in whole paise (`paiseOf`) times its quantity; the discount and the tax are each taken to the
 * whole paisa, an exact half going up, computed exactly; the total is taxable + tax. Amounts
 * are rupees (paise / 100).
 */
export function computeOrderTotals(
  lines: ReadonlyArray<Pick<CartLine, 'price' | 'quantity'>>,
  couponPercent: number,
  gstRate: number,
): OrderTotals {
  let subtotal = 0n;
  for (const line of lines) {
    const quantity = readWholeNumber(line.quantity);
    if (Number.isSafeInteger(quantity)) subtotal += BigInt(pricePaise(line.price)) * BigInt(quantity);
  }
  const discount = shareOf(subtotal, rateMillionths(couponPercent));
  const taxable = subtotal - discount;
  const tax = shareOf(taxable, rateMillionths(gstRate));
  const rupees = (paise: bigint) => Number(paise) / 100;
  return {
    subtotal: rupees(subtotal),
    discount: rupees(discount),
    taxable: rupees(taxable),
    couponPercent,
    gstRate,
    tax: rupees(tax),
    total: rupees(taxable + tax),
  };
}

/** The rates a stored order carries: the service's answers, offline records and queued placements. */
export interface StoredRates {
  couponPercentage?: unknown;
  gstRate?: unknown;
}

/** The GST rate an order's amounts were computed with, or null for an order that does not carry it. */
export function gstRateOfOrder(order: StoredRates): number | null {
  const rate = order.gstRate === null || order.gstRate === '' ? 0 : readNumber(order.gstRate);
  return rate > 0 ? rate : null;
}

/** The order's own rate where it carries one, else the restaurant's. */
export function billGstRate(order: StoredRates | null | undefined, restaurant: Pick<Restaurant, 'gstPercentage'> | null | undefined): number {
  return (order && gstRateOfOrder(order)) ?? gstRateOf(restaurant);
}

/**
 * The coupon percentage of a stored order: its own `couponPercentage` where it carries one.
 * Else read back from its amounts: the fewest decimals (a whole percentage first) that give its
 * discount again on its subtotal, so 1 % on ₹410 reads as 1, not 0.9999999999999999; a
 * discount no such percentage gives reads as its ratio to six decimals. Held to 1–100, as
 * coupons are.
 */
export function couponPercentFromOrder(order: Pick<Order, 'discountAmount' | 'totalAmount'> & StoredRates): number {
  const own = order.couponPercentage === null || order.couponPercentage === '' ? 0 : readNumber(order.couponPercentage);
  if (own > 0) return own;
  const subtotal = paiseOf(readNumber(order.totalAmount));
  const discount = paiseOf(readNumber(order.discountAmount));
  if (subtotal <= 0 || discount <= 0) return 0;
  const ratio = (discount * 100) / subtotal;
  const within = (percent: number) => Math.min(100, Math.max(1, percent));
  for (let places = 0; places <= 6; places += 1) {
    const scale = 10 ** places;
    const percent = within(Math.round(ratio * scale) / scale);
    if (shareOf(BigInt(subtotal), rateMillionths(percent)) === BigInt(discount)) return percent;
  }
  return within(Math.round(ratio * 1e6) / 1e6);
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
    couponPercentage: couponCode && totals.couponPercent > 0 ? totals.couponPercent : null,
    gstRate: totals.gstRate,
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
