import { describe, expect, it } from 'vitest';
import type { OfflineOrder } from '../../lib/types';
import {
  completeOfflineOrder,
  findOfflineOrder,
  readOfflineOrders,
  removeOfflineOrders,
  upsertOfflineOrder,
} from '../../sync/offlineOrders';

const order = (id: string, billNumber: string): OfflineOrder => ({
  id, restaurantId: 'r1', tableId: 't1', tableName: '1', status: 'PENDING', items: [], couponCode: null,
  discountAmount: 0, totalAmount: 100, taxAmount: 5, finalAmount: 105, billNumber, isDraft: true,
  createdAt: '2025-01-01T00:00:00.000Z', updatedAt: '2025-01-01T00:00:00.000Z',
});
const ids = () => readOfflineOrders().map((o) => `${o.id}:${o.billNumber}:${o.status}`);

describe('offline_orders_queue', () => {
  it('reads a missing or broken list as empty', () => {
    expect(readOfflineOrders()).toEqual([]);
    localStorage.setItem('offline_orders_queue', '{not json');
    expect(readOfflineOrders()).toEqual([]);
  });

  it('upserts in place by id, else appends', () => {
    upsertOfflineOrder(order('a', 'OFF-1111'));
    upsertOfflineOrder(order('b', 'OFF-2222'));
    upsertOfflineOrder(order('a', 'OFF-3333'));
    expect(ids()).toEqual(['a:OFF-3333:PENDING', 'b:OFF-2222:PENDING']);
  });

  it('completes one record as a cash final bill and leaves the list alone for an unknown id', () => {
    upsertOfflineOrder(order('a', 'OFF-1111'));
    upsertOfflineOrder(order('b', 'OFF-2222'));
    const before = localStorage.getItem('offline_orders_queue');
    expect(completeOfflineOrder('zzz')).toBeNull();
    expect(localStorage.getItem('offline_orders_queue')).toBe(before);
    expect(completeOfflineOrder('b')).toMatchObject({
      id: 'b', status: 'COMPLETED', paymentMethod: 'CASH', isFinalBill: true, isDraft: false, billNumber: 'OFF-2222',
    });
    expect(ids()).toEqual(['a:OFF-1111:PENDING', 'b:OFF-2222:COMPLETED']);
    expect(findOfflineOrder('b')?.paymentMethod).toBe('CASH');
    expect(findOfflineOrder('c')).toBeNull();
  });

  it('removes records by id', () => {
    removeOfflineOrders(['a']);
    expect(localStorage.getItem('offline_orders_queue')).toBeNull();
    upsertOfflineOrder(order('a', 'OFF-1111'));
    upsertOfflineOrder(order('b', 'OFF-2222'));
    removeOfflineOrders(['a', 'x']);
    expect(ids()).toEqual(['b:OFF-2222:PENDING']);
  });
});
