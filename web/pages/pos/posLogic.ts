// Pure rules of the order-taking screen, kept out of the component so they are tested alone.
import type { NewOrder } from '../../api';
import { twoDecimals } from '../../lib/money';
import { currentOrderIdOf, readNumber } from '../../lib/pricing';
import type { CartLine, MenuItem, Table } from '../../lib/types';

export const ALL_CATEGORIES = 'All';

export function isOccupied(table: Table | null | undefined): boolean {
  return table?.status === 'OCCUPIED';
}

export function findTable(tables: readonly Table[], id: string): Table | undefined {
  return id ? tables.find((table) => table.id === id) : undefined;
}

/** The search looks at names only, without regard to case. */
export function searchItems(items: readonly MenuItem[], search: string): MenuItem[] {
  const needle = search.toLowerCase();
  return items.filter((item) => String(item.name ?? '').toLowerCase().includes(needle));
}

export function showPrice(price: unknown): string {
  return twoDecimals(readNumber(price));
}

/** The whole cart as the service should hold it after this placement. */
export function buildOrderRequest(
  restaurantId: string,
  tableId: string,
  cart: readonly CartLine[],
  couponCode: string,
): NewOrder {
  return {
    restaurantId,
    tableId,
    items: cart.map((line) => ({ menuItemId: line.id, quantity: line.quantity, price: line.price })),
    couponCode: couponCode || null,
  };
}

export function withTableState(
  tables: readonly Table[],
  tableId: string,
  status: Table['status'],
  currentOrderId: string | null,
): Table[] {
  // A record that came with the snake_case key gets it too, so a freed table keeps no stale order id.
  return tables.map((table) => {
    if (table.id !== tableId) return table;
    const next = { ...table, status, currentOrderId };
    if ('current_order_id' in table) next.current_order_id = currentOrderId;
    return next;
  });
}

/**
 * What the cart loader depends on: the selected id, whether the list holds that table,
 * its status and its current order id. A reload that changes none of these keeps the cart.
 */
export function cartLoadKey(selectedTableId: string, tables: readonly Table[]): string {
  const table = findTable(tables, selectedTableId);
  if (!table) return JSON.stringify([selectedTableId, false]);
  return JSON.stringify([selectedTableId, true, table.status, currentOrderIdOf(table)]);
}
