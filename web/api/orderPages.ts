// A restaurant's order list read page by page, as the exports read it: each page is a read the
// user started (see `userStarted`), handed over as it arrives so no more than a page of orders
// is held at once.
import type { Order } from '../lib/types';
import { api } from './client';

/** The orders a page asks for; the service takes up to 5,000. */
export const ORDER_PAGE_SIZE = 2000;

export interface OrderListQuery {
  restaurantId: string;
  startDate?: string;
  endDate?: string;
}

/** Orders read so far, and the number the whole list holds when the service said. */
export interface OrderListProgress {
  read: number;
  total: number | null;
}

interface OrderPage {
  orders: Order[];
  next: string | null;
  total?: number;
}

function isOrderPage(data: unknown): data is OrderPage {
  if (!data || typeof data !== 'object') return false;
  const page = data as Record<string, unknown>;
  return Array.isArray(page.orders)
    && (page.next === null || typeof page.next === 'string')
    && (page.total === undefined || typeof page.total === 'number');
}

/**
 * Hands every order of the list to `take`, a page at a time in the service's order, and tells
 * `progress` after each page. A service that answers the whole list at once is read in that
 * one call. Fails as the first failing page fails.
 */
export async function readOrderPages(
  query: OrderListQuery,
  take: (orders: readonly Order[]) => void,
  progress?: (at: OrderListProgress) => void,
): Promise<number> {
  let read = 0;
  let total: number | null = null;
  let cursor: string | undefined;
  for (;;) {
    const { data } = await api.get<unknown>('/orders', {
      params: { ...query, limit: ORDER_PAGE_SIZE, ...(cursor === undefined ? {} : { cursor }) },
      userStarted: true,
    });
    if (Array.isArray(data)) {
      take(data as Order[]);
      return data.length;
    }
    if (!isOrderPage(data)) throw new Error('the orders answer is not a page of orders');
    take(data.orders);
    read += data.orders.length;
    total = data.total ?? total;
    progress?.({ read, total });
    if (data.next === null) return read;
    cursor = data.next;
  }
}
