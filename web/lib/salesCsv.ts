// The explorer's sales CSV: one row per order in the service's order, item names without
// quantities in the last column.
import type { CsvValue } from './csv';
import { amountOf } from './money';
import { orderIdCell, tableCell } from './orderCells';
import type { Order, OrderItem } from './types';

export const SALES_CSV_HEADER = ['Order ID', 'Date', 'Table', 'Subtotal', 'Tax', 'Final Amount', 'Status', 'Items'];

/** `createdAt` as the web view shows a local date and time; empty when it is missing or unreadable. */
function dateCell(createdAt: string | undefined): string {
  if (!createdAt) return '';
  const date = new Date(createdAt);
  return Number.isNaN(date.getTime()) ? '' : date.toLocaleString();
}

function itemName(item: OrderItem): string {
  return item.menuItem?.name || item.name || 'Unknown';
}

export function salesRow(order: Order): CsvValue[] {
  return [
    orderIdCell(order),
    dateCell(order.createdAt),
    tableCell(order),
    amountOf(order.totalAmount),
    amountOf(order.taxAmount),
    amountOf(order.finalAmount),
    order.status ?? '',
    (order.items ?? []).map(itemName).join('; '),
  ];
}

// Characters no file name can hold on the desktop's systems (separators included); control
// characters too. A suggested name holding them would point the save dialog at another folder.
const UNSAFE_FILE_NAME_CHARS = /[\\/:*?"<>|\u0000-\u001f\u007f]/g;

/** The name as given, blanks included, with each character a file name cannot hold replaced by "_". */
export function safeFileName(name: string): string {
  return name.replace(UNSAFE_FILE_NAME_CHARS, '_');
}

export function rangeFileName(restaurantName: string, start: string, end: string): string {
  return safeFileName(`${restaurantName}_sales_${start}_to_${end}.csv`);
}

export function monthFileName(restaurantName: string, month: string, year: number): string {
  return safeFileName(`${restaurantName}_sales_${month}_${String(year).padStart(4, '0')}.csv`);
}
