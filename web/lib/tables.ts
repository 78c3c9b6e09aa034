// Reading and changing a restaurant's table list, shared by the order and floor screens.
import type { Table } from './types';

export function isOccupied(table: Table | null | undefined): boolean {
  return table?.status === 'OCCUPIED';
}

export function findTable(tables: readonly Table[], id: string): Table | undefined {
  return id ? tables.find((table) => table.id === id) : undefined;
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
