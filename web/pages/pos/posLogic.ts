// Pure rules of the order-taking screen, kept out of the component so they are tested alone.
import { twoDecimals } from '../../lib/money';
import { currentOrderIdOf, readNumber } from '../../lib/pricing';
import { findTable } from '../../lib/tables';
import type { MenuItem, Table } from '../../lib/types';

export const ALL_CATEGORIES = 'All';

/** The search looks at names only, without regard to case. */
export function searchItems(items: readonly MenuItem[], search: string): MenuItem[] {
  const needle = search.toLowerCase();
  return items.filter((item) => String(item.name ?? '').toLowerCase().includes(needle));
}

export function showPrice(price: unknown): string {
  return twoDecimals(readNumber(price));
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
