// Cells of an order that every orders export writes the same way.
import type { Order } from './types';

/** The bill number; the id where the bill number is missing, empty or 0. */
export function orderIdCell(order: Pick<Order, 'id' | 'billNumber'>): string {
  const bill = order.billNumber;
  if (bill === undefined || bill === null || bill === '' || bill === 0) return String(order.id ?? '');
  return String(bill);
}

/** The table's number; "N/A" without a table or with an empty number. */
export function tableCell(order: Pick<Order, 'table'>): string {
  const number = order.table?.number;
  return number === undefined || number === null || String(number) === '' ? 'N/A' : String(number);
}
