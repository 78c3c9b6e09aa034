import { describe, expect, it } from 'vitest';
import type { OfflineOrder } from '../../lib/types';
import { findOfflineOrder, orderRecords, readOfflineOrders } from '../../sync/offlineOrders';
import { freshKept } from '../keptFixture';

const order = (id: string, billNumber: string): OfflineOrder => ({
  id, restaurantId: 'r1', tableId: 't1', tableName: '1', status: 'PENDING', items: [], couponCode: null,
  discountAmount: 0, totalAmount: 100, taxAmount: 5, finalAmount: 105, billNumber, isDraft: true,
  createdAt: '2025-01-01T00:00:00.000Z', updatedAt: '2025-01-01T00:00:00.000Z',
});

describe('the offline order records', () => {
  it('upserts in place by id, else appends; completes one as a cash final bill; removes by id', async () => {
    const kept = freshKept();
    const ids = async () => (await readOfflineOrders(kept)).map((o) => `${o.id}:${o.billNumber}:${o.status}`);
    expect(await ids()).toEqual([]);
    await kept.change(async (tx) => {
      const records = orderRecords(tx);
      await records.upsert(order('b', 'OFF-2222'));
      await records.upsert(order('a', 'OFF-1111'));
      await records.upsert(order('b', 'OFF-3333'));
    });
    expect(await ids()).toEqual(['b:OFF-3333:PENDING', 'a:OFF-1111:PENDING']);

    const completed = await kept.change(async (tx) => [await orderRecords(tx).complete('zzz'), await orderRecords(tx).complete('a')]);
    expect(completed[0]).toBeNull();
    expect(completed[1]).toMatchObject({ id: 'a', status: 'COMPLETED', paymentMethod: 'CASH', isFinalBill: true, isDraft: false, billNumber: 'OFF-1111' });
    expect(await ids()).toEqual(['b:OFF-3333:PENDING', 'a:OFF-1111:COMPLETED']);
    expect((await findOfflineOrder('a', kept))?.paymentMethod).toBe('CASH');
    expect(await findOfflineOrder('c', kept)).toBeNull();

    await kept.change((tx) => orderRecords(tx).remove(['b', 'x']));
    expect(await ids()).toEqual(['a:OFF-1111:COMPLETED']);
  });
});
