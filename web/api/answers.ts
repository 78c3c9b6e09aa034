// What counts as the service's answer. The service always answers JSON; a 2xx whose body is
// a text that is not (a captive portal's page, a proxy's words) never came from it. And a call
// the order screens rely on counts only when its body is the record that was asked for: a
// placement answers the order, a payment that order completed, a list read the list. Anything
// else is treated as no answer: the caller takes the offline way, as after a time-out.
import type { Category, Coupon, MenuItem, Order, Restaurant, Table } from '../lib/types';

/** A call answered with something that is not what was asked: handled as no answer at all. */
export class NotTheAnswer extends Error {
  readonly notTheAnswer = true;
  constructor(what: string) {
    super(`the answer was not ${what}`);
    this.name = 'NotTheAnswer';
  }
}

export function isNotTheAnswer(error: unknown): boolean {
  return typeof error === 'object' && error !== null && (error as { notTheAnswer?: unknown }).notTheAnswer === true;
}

/**
 * A 2xx body the service could have sent: anything but a text that did not parse as JSON (a
 * page, a proxy's words). An empty body is left to the caller, for whom it is not the record
 * it asked for.
 */
export function isServiceBody(data: unknown): boolean {
  return typeof data !== 'string' || data.trim() === '';
}

type Fields = Record<string, unknown>;

function isRecord(value: unknown): value is Fields {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function isId(value: unknown): boolean {
  return (typeof value === 'string' && value !== '') || (typeof value === 'number' && Number.isFinite(value));
}

/** A money amount or rate: a finite number, or the decimal text some records carry. */
function isAmount(value: unknown): boolean {
  if (typeof value === 'number') return Number.isFinite(value);
  return typeof value === 'string' && value.trim() !== '' && Number.isFinite(Number(value));
}

function isText(value: unknown): boolean {
  return typeof value === 'string' && value !== '';
}

function isOrderLine(value: unknown): boolean {
  return isRecord(value) && isId(value.menuItemId) && isAmount(value.quantity) && isAmount(value.price);
}

/** An order as the service sends it: its id, its lines and its amounts. */
export function isOrder(data: unknown): data is Order {
  if (!isRecord(data) || !isId(data.id) || !Array.isArray(data.items) || !data.items.every(isOrderLine)) return false;
  if (!['totalAmount', 'taxAmount', 'finalAmount'].every((key) => isAmount(data[key]))) return false;
  return data.discountAmount === undefined || data.discountAmount === null || isAmount(data.discountAmount);
}

/** The order asked for: one of the ids it goes by (the service's, or the one it was made with). */
export function isOrderOf(data: unknown, ids: ReadonlyArray<string | null | undefined>): data is Order {
  return isOrder(data) && ids.some((id) => !!id && String(data.id) === id);
}

/** The answer to a payment: that order, completed. */
export function isPaidOrderOf(data: unknown, ids: ReadonlyArray<string | null | undefined>): data is Order {
  return isOrderOf(data, ids) && data.status === 'COMPLETED';
}

function isListOf(data: unknown, isEntry: (entry: Fields) => boolean): boolean {
  return Array.isArray(data) && data.every((entry) => isRecord(entry) && isId(entry.id) && isEntry(entry));
}

export function isTableList(data: unknown): data is Table[] {
  return isListOf(data, (table) => isId(table.number));
}

export function isCategoryList(data: unknown): data is Category[] {
  return isListOf(data, (category) => typeof category.name === 'string');
}

export function isMenuItemList(data: unknown): data is MenuItem[] {
  return isListOf(data, (item) => typeof item.name === 'string' && isAmount(item.price));
}

export function isCouponList(data: unknown): data is Coupon[] {
  return isListOf(data, (coupon) => isText(coupon.code));
}

export function isRestaurant(data: unknown): data is Restaurant {
  return isRecord(data) && typeof data.name === 'string';
}

/** A coupon check's answer: the coupon, its code and a percentage from above 0 to 100. */
export function isValidCoupon(data: unknown): data is Pick<Coupon, 'code' | 'discountPercentage'> {
  if (!isRecord(data) || !isText(data.code) || !isAmount(data.discountPercentage)) return false;
  const percent = Number(data.discountPercentage);
  return percent > 0 && percent <= 100;
}

/** The call's answer when it is what was asked; otherwise the call fails as one with no answer. */
export async function expectAnswer<T>(
  call: Promise<{ data: unknown }>,
  check: (data: unknown) => data is T,
  what: string,
): Promise<{ data: T }> {
  const { data } = await call;
  if (!check(data)) throw new NotTheAnswer(what);
  return { data };
}

/** The service's own reason for refusing a call: the `message` of its JSON answer, when it gave one. */
export function serviceReason(error: unknown): string | undefined {
  if (typeof error !== 'object' || error === null) return undefined;
  const body = (error as { response?: { data?: unknown } }).response?.data;
  if (!isRecord(body)) return undefined;
  return isText(body.message) ? (body.message as string).trim() || undefined : undefined;
}
