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

/** Only "EMPTY" is free: any other status counts as occupied on the floor. */
export function isEmptyTable(table: Table): boolean {
  return table.status === 'EMPTY';
}

/** Where an order may move: the other free tables, in list order. */
export function transferCandidates(tables: readonly Table[], selectedId: string | undefined): Table[] {
  return tables.filter((table) => isEmptyTable(table) && table.id !== selectedId);
}

/** A table made without the service: the label exactly as typed, free, dated now. */
export function offlineTable(id: string, label: string, capacity: number, restaurantId: string, now: Date): Table {
  const at = now.toISOString();
  return { id, number: label, capacity, restaurantId, status: 'EMPTY', currentOrderId: null, createdAt: at, updatedAt: at };
}
