// The floor as the queue says, laid over a table list: whatever the list says, a queued
// placement seats its order, a queued payment frees it, a moved edit moves it.
import { describe, expect, it } from 'vitest';
import type { SyncQueueEntry, Table } from '../../lib/types';
import { floorOverlay } from '../../sync/queuedFloor';

const R = 'r1';
const t = (id: string, currentOrderId: string | null = null, snake = false): Table => {
  const table: Table = { id, number: id.slice(1), status: currentOrderId ? 'OCCUPIED' : 'EMPTY', currentOrderId };
  if (snake) table.current_order_id = currentOrderId;
  return table;
};
let n = 0;
const placed = (orderId: string, tableId: string, restaurantId = R): SyncQueueEntry => ({
  id: `e${(n += 1)}`, type: 'CREATE_ORDER', timestamp: 'x', payload: { id: orderId, restaurantId, tableId, items: [] },
});
const paid = (orderId: string): SyncQueueEntry => ({ id: `e${(n += 1)}`, type: 'COMPLETE_PAYMENT', timestamp: 'x', payload: { id: orderId, paymentMethod: 'CASH' } });
const other = (): SyncQueueEntry => ({ id: `e${(n += 1)}`, type: 'DELETE_TABLE', timestamp: 'x', payload: { id: 't1' } });

const floor = (tables: Table[]) => tables.map((table) => `${table.id}:${table.status === 'OCCUPIED' ? table.currentOrderId : '-'}`);

describe('the queued floor laid over a table list', () => {
  it.each([
    { name: 'nothing queued: the list as it is', tables: [t('t1', 's1'), t('t2')], queue: [other()], map: [], floor: ['t1:s1', 't2:-'] },
    { name: 'a placement the copy lost', tables: [t('t1'), t('t4')], queue: [placed('u1', 't4')], map: [], floor: ['t1:-', 't4:u1'] },
    { name: 'placed then paid: free again', tables: [t('t4', 'u1')], queue: [placed('u1', 't4'), paid('u1')], map: [], floor: ['t4:-'] },
    { name: 'an online order paid offline', tables: [t('t2', 's2', true)], queue: [paid('s2')], map: [], floor: ['t2:-'] },
    {
      name: 'paid, then a new order on the same table',
      tables: [t('t4', 's1')],
      queue: [paid('s1'), placed('u2', 't4')],
      map: [],
      floor: ['t4:u2'],
    },
    { name: 'an edit moved with its order to another table', tables: [t('t1', 'u1'), t('t2')], queue: [placed('u1', 't2')], map: [], floor: ['t1:-', 't2:u1'] },
    {
      name: 'a table made offline, known by the service id since',
      tables: [t('s-t9'), t('t1')],
      queue: [placed('u1', 'u-t9')],
      map: [['u-t9', 's-t9']] as Array<[string, string]>,
      floor: ['s-t9:u1', 't1:-'],
    },
    {
      name: 'an order the service gave its own id, paid under the offline one',
      tables: [t('t1', 's-o1')],
      queue: [paid('u-o1')],
      map: [['u-o1', 's-o1']] as Array<[string, string]>,
      floor: ['t1:-'],
    },
    { name: 'another restaurant\'s placement', tables: [t('t1')], queue: [placed('u1', 't1', 'r2')], map: [], floor: ['t1:-'] },
    { name: 'a table this list does not hold', tables: [t('t1')], queue: [placed('u1', 'gone')], map: [], floor: ['t1:-'] },
  ])('$name', ({ tables, queue, map, floor: expected }) => {
    const before = floor(tables);
    const shown = floorOverlay(R, queue, map)(tables);
    expect(floor(shown)).toEqual(expected);
    // A record that came with the snake_case key keeps it in step.
    for (const table of shown) if ('current_order_id' in table) expect(table.current_order_id).toBe(table.currentOrderId);
    // The list handed in is left as it was.
    expect(floor(tables)).toEqual(before);
  });
});
