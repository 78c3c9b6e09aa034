// Refused changes: a person sees which table and amount, sends one again or discards it.
import { describe, expect, it, vi } from 'vitest';
import type { OfflineOrder, SyncQueueEntry } from '../../lib/types';
import { discardDropped, keepDropped, readDropped, sendAgain, summarizeDropped, type DroppedEntry } from '../../sync/droppedEntries';
import { freshKept, seed, storedDropped, storedQueue } from '../keptFixture';

const entry = (id: string, type: SyncQueueEntry['type'], payload: Record<string, unknown>): SyncQueueEntry => ({ id, type, payload, timestamp: '' });
const dropped = (e: SyncQueueEntry, message = 'Menu item m1 not found'): DroppedEntry => ({ entry: e, status: 400, message, droppedAt: '' });

describe('refused changes', () => {
  it('are summed up by table, amount and the service\'s reason', async () => {
    const kept = freshKept();
    await seed(kept, { orders: [{ id: 'o1', restaurantId: 'r1', tableId: 't1', tableName: '4', finalAmount: 451.5 } as OfflineOrder] });
    localStorage.setItem('pos_tables_r1', JSON.stringify([{ id: 't2', number: '9', status: 'EMPTY' }]));
    const rows = await Promise.all(
      [
        dropped(entry('a', 'COMPLETE_PAYMENT', { id: 'o1', paymentMethod: 'CASH' })),
        dropped(entry('b', 'DELETE_TABLE', { id: 't2' }), ''),
        dropped(entry('c', 'CREATE_TABLE', { id: 't3', number: '12', restaurantId: 'r1' }), 'Table 12 exists'),
      ].map((d) => summarizeDropped(d, kept, localStorage, 'r1')),
    );
    expect(rows).toEqual([
      { id: 'a', type: 'COMPLETE_PAYMENT', table: '4', lines: '', amount: 451.5, message: 'Menu item m1 not found' },
      { id: 'b', type: 'DELETE_TABLE', table: '9', lines: '', amount: null, message: 'status 400' },
      { id: 'c', type: 'CREATE_TABLE', table: '12', lines: '', amount: null, message: 'Table 12 exists' },
    ]);
  });

  it('two refused edits of one order each show their own lines and amount, not the record\'s', async () => {
    const kept = freshKept();
    await seed(kept, {
      orders: [
        {
          id: 'o1', restaurantId: 'r1', tableId: 't1', tableName: '4', finalAmount: 388.5,
          items: [{ id: 'x', menuItemId: 'm1', name: 'Naan', price: 50, quantity: 1, menu_item: { name: 'Naan' } }],
        } as OfflineOrder,
      ],
    });
    localStorage.setItem('pos_menu_items_r1', JSON.stringify([{ id: 'm2', name: 'Paneer', price: 320 }]));
    const edit = (id: string, items: unknown[]) =>
      dropped(entry(id, 'CREATE_ORDER', { id: 'o1', restaurantId: 'r1', tableId: 't1', items, couponPercentage: null, gstRate: 5, editId: id }), 'Table 4 is already occupied');
    const rows = [
      edit('e1', [{ menuItemId: 'm1', quantity: 1, price: 50 }]),
      edit('e2', [{ menuItemId: 'm1', quantity: 1, price: 50 }, { menuItemId: 'm2', quantity: 1, price: 320 }]),
      dropped(entry('p', 'COMPLETE_PAYMENT', { id: 'o1', paymentMethod: 'CASH', billedAmount: 388.5, billedItems: [{ menuItemId: 'm1', quantity: 1, price: 50 }] })),
    ];
    const summaries = await Promise.all(rows.map((d) => summarizeDropped(d, kept, localStorage, 'r1')));
    expect(summaries.map((r) => [r.lines, r.amount])).toEqual([
      ['1 × Naan', 52.5],
      ['1 × Naan, 1 × Paneer', 388.5],
      ['1 × Naan', 388.5],
    ]);
  });

  it('sent again go back to the end of the queue, once, and are announced', async () => {
    const kept = freshKept();
    await seed(kept, { queue: [entry('q1', 'DELETE_COUPON', { id: 'k1' })] });
    await kept.change(async (tx) => {
      await keepDropped(tx, dropped(entry('a', 'CREATE_ORDER', { id: 'o1' })));
      await keepDropped(tx, dropped(entry('b', 'COMPLETE_PAYMENT', { id: 'o1' })));
    });
    const events = { dispatchEvent: vi.fn(() => true) };
    await sendAgain('a', kept, events);
    await sendAgain('a', kept, events);
    expect((await storedQueue(kept)).map((e) => e.id)).toEqual(['q1', 'a']);
    expect((await readDropped(kept)).map((d) => d.entry.id)).toEqual(['b']);
    expect(events.dispatchEvent).toHaveBeenCalledTimes(1);
  });

  it('discarded leave the list', async () => {
    const kept = freshKept();
    await kept.change((tx) => keepDropped(tx, dropped(entry('a', 'CREATE_ORDER', { id: 'o1' }))));
    await discardDropped('zzz', kept);
    expect(await readDropped(kept)).toHaveLength(1);
    await discardDropped('a', kept);
    expect(await storedDropped(kept)).toEqual([]);
  });
});
