// The floor as the queue says. A table's state set by an offline placement, payment or move is
// part of its queue entry, which is committed with the order's record; the tables copy in local
// storage is not (a crash may keep the entry and lose the copy's write). So every table list a
// screen shows has the queued orders laid over it: a table holds the order a queued placement
// seats there, and is free once that order's payment is queued.
import { currentOrderIdOf } from '../lib/pricing';
import type { SyncQueueEntry, Table } from '../lib/types';
import { browserKeptDb, type KeptDb } from './keptStore';
import { COPY_PREFIX, copySource, type CopySource } from './localCopies';
import { storedEntries } from './offlineQueue';
import { readIdMap } from './syncRunner';

/** Lays the queued floor over a restaurant's table list. */
export type FloorOverlay = (tables: readonly Table[]) => Table[];

const asIs: FloorOverlay = (tables) => [...tables];

function withOrder(table: Table, orderId: string | null): Table {
  const next: Table = { ...table, status: orderId ? 'OCCUPIED' : 'EMPTY', currentOrderId: orderId };
  if ('current_order_id' in table) next.current_order_id = orderId;
  return next;
}

/**
 * The overlay of the queue as stored (oldest first) and the id map: ids the service gave since
 * are followed, so a table or order known under either id is found.
 */
export function floorOverlay(restaurantId: string, entries: ReadonlyArray<SyncQueueEntry>, idMap: ReadonlyArray<[string, string]>): FloorOverlay {
  const steps = entries.filter(
    (entry) =>
      typeof entry.payload?.id === 'string' &&
      (entry.type === 'COMPLETE_PAYMENT' || (entry.type === 'CREATE_ORDER' && entry.payload.restaurantId === restaurantId)),
  );
  if (steps.length === 0) return asIs;
  const names = (id: string): Set<string> => {
    const all = new Set([id]);
    for (const [from, to] of idMap) if (all.has(from)) all.add(to);
    return all;
  };
  return (tables) => {
    const list = [...tables];
    const holding = (orderIds: Set<string>) =>
      list.flatMap((table, at) => {
        const held = currentOrderIdOf(table);
        return held && orderIds.has(held) ? [at] : [];
      });
    for (const entry of steps) {
      const orderId = entry.payload.id as string;
      const orderIds = names(orderId);
      if (entry.type === 'COMPLETE_PAYMENT') {
        for (const at of holding(orderIds)) list[at] = withOrder(list[at], null);
        continue;
      }
      const tableIds = names(String(entry.payload.tableId));
      const target = list.findIndex((table) => tableIds.has(table.id));
      // A table this list does not know (made offline, its copy lost) has nothing to show.
      if (target === -1) continue;
      for (const at of holding(orderIds)) if (at !== target) list[at] = withOrder(list[at], null);
      if (currentOrderIdOf(list[target]) !== orderId || list[target].status !== 'OCCUPIED') list[target] = withOrder(list[target], orderId);
    }
    return list;
  };
}

/** The overlay of the queue as stored now; as-is (with a console line) when the database cannot be read. */
export async function readFloorOverlay(restaurantId: string, kept: KeptDb, log: Pick<Console, 'error'> = console): Promise<FloorOverlay> {
  try {
    const [entries, idMap] = await kept.read(async (tx) => {
      const [stored, pairs] = await Promise.all([storedEntries(tx), readIdMap(tx)]);
      return [stored.map((s) => s.entry), pairs] as const;
    });
    return floorOverlay(restaurantId, entries, idMap);
  } catch (error) {
    log.error('Failed to read the queued floor:', error);
    return asIs;
  }
}

/**
 * The tables of a screen's load: stored as the copy as the service answered them, shown with
 * the queued floor laid over them (read before the load, and again once the service answered).
 */
export async function floorTablesSource(
  restaurantId: string,
  fetch: () => Promise<{ data: unknown }>,
  show: (tables: Table[]) => void,
  kept: KeptDb = browserKeptDb(),
): Promise<CopySource> {
  let overlay = await readFloorOverlay(restaurantId, kept);
  return copySource(
    COPY_PREFIX.tables,
    async () => {
      const answer = await fetch();
      overlay = await readFloorOverlay(restaurantId, kept);
      return answer;
    },
    (data: unknown) => show(overlay(Array.isArray(data) ? (data as Table[]) : [])),
  );
}
