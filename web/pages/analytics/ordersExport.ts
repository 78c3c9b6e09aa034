// The analytics screen's orders export: every order of the restaurant as CSV, saved through
// the desktop host's save dialog or downloaded by the browser.
import { readOrderPages, type OrderListProgress } from '../../api/orderPages';
import { csvRow, csvText, type CsvValue } from '../../lib/csv';
import { deliverCsv } from '../../lib/csvDelivery';
import { amountOf } from '../../lib/money';
import { orderIdCell, tableCell } from '../../lib/orderCells';
import type { Order, OrderItem } from '../../lib/types';
import { describeFailure } from '../../sync/failure';

export const ORDERS_CSV_HEADER = [
  'Order ID',
  'Date',
  'Table',
  'Items Ordered',
  'Subtotal (Before Tax)',
  'Tax Amount',
  'Final Amount',
  'Status',
] as const;

export const EXPORT_SAVED_MESSAGE = 'CSV Exported successfully!';
export const EXPORT_FAILED_MESSAGE = 'Export failed';

/** The web view's own local date and time; empty where the order has no readable time. */
export function localDateTime(iso: string | undefined): string {
  if (!iso) return '';
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? '' : date.toLocaleString();
}

/** "2x Paneer Tikka; 1x Unknown": quantity 1 where missing or 0, name "Unknown" where none. */
export function itemsOrderedCell(items: ReadonlyArray<OrderItem> | null | undefined): string {
  if (!Array.isArray(items)) return '';
  return items
    .map((item) => {
      const quantity = amountOf(item?.quantity) || 1;
      const name = item?.menuItem?.name || item?.name || 'Unknown';
      return `${quantity}x ${name}`;
    })
    .join('; ');
}

export function ordersCsvRow(
  order: Order,
  formatDate: (iso: string | undefined) => string = localDateTime,
): CsvValue[] {
  return [
    orderIdCell(order),
    formatDate(order.createdAt),
    tableCell(order),
    itemsOrderedCell(order.items),
    amountOf(order.totalAmount),
    amountOf(order.taxAmount),
    amountOf(order.finalAmount),
    typeof order.status === 'string' ? order.status : '',
  ];
}

const twoDigits = (n: number) => String(n).padStart(2, '0');

/** "orders_export_" and the UTC date of `now`. */
export function ordersExportFileName(now: Date): string {
  const date = `${String(now.getUTCFullYear()).padStart(4, '0')}-${twoDigits(now.getUTCMonth() + 1)}-${twoDigits(now.getUTCDate())}`;
  return `orders_export_${date}.csv`;
}

/**
 * Runs one press of "Export CSV"; every outcome is reported to the user here. The orders are
 * read page by page, each page turned into its rows at once; `progress` hears of each page.
 */
export async function exportOrdersCsv(
  restaurantId: string | null | undefined,
  progress?: (at: OrderListProgress) => void,
): Promise<void> {
  if (!restaurantId) return;
  try {
    const rows = [csvRow([...ORDERS_CSV_HEADER])];
    await readOrderPages({ restaurantId }, (orders) => {
      for (const order of orders) rows.push(csvRow(ordersCsvRow(order)));
    }, progress);
    const outcome = await deliverCsv(csvText(rows), ordersExportFileName(new Date()));
    if (outcome === 'saved') window.alert(EXPORT_SAVED_MESSAGE);
  } catch (error) {
    console.error(EXPORT_FAILED_MESSAGE, describeFailure(error));
    window.alert(EXPORT_FAILED_MESSAGE);
  }
}
