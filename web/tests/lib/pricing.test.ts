import { describe, expect, it, vi } from 'vitest';
import { formatDiscount, formatMoney } from '../../lib/money';
import {
  buildOfflineOrder,
  cartLinesFromOrder,
  computeOrderTotals,
  billGstRate,
  couponPercentFromOrder,
  gstRateOf,
  newOfflineBillNumber,
  rateMillionths,
  readOrderAmounts,
} from '../../lib/pricing';
import type { CartLine, Order, Restaurant } from '../../lib/types';

const line = (id: string, price: number | string, quantity: number): CartLine => ({ id, name: id, price, quantity });
const gst = (gstPercentage: Restaurant['gstPercentage']) => ({ gstPercentage });

describe('computeOrderTotals', () => {
  it.each([
    {
      name: 'two lines, 10 % coupon, rate 5',
      lines: [line('a', 100, 2), line('b', 50, 1)],
      coupon: 10,
      rate: 5,
      expected: { subtotal: 250, discount: 25, taxable: 225, gstRate: 5, tax: 11.25, total: 236.25 },
    },
    {
      name: 'empty cart',
      lines: [],
      coupon: 10,
      rate: 5,
      expected: { subtotal: 0, discount: 0, taxable: 0, gstRate: 5, tax: 0, total: 0 },
    },
    {
      name: '100 % coupon',
      lines: [line('a', 180, 3)],
      coupon: 100,
      rate: 18,
      expected: { subtotal: 540, discount: 540, taxable: 0, gstRate: 18, tax: 0, total: 0 },
    },
    {
      name: 'price as numeric text',
      lines: [line('a', '120.5', 2)],
      coupon: 0,
      rate: 5,
      expected: { subtotal: 241, discount: 0, taxable: 241, gstRate: 5, tax: 12.05, total: 253.05 },
    },
    {
      // 7.035 of tax is an exact half paisa: it goes up, on both sides.
      name: '33 % on ₹210 at 5 %',
      lines: [line('a', 210, 1)],
      coupon: 33,
      rate: 5,
      expected: { subtotal: 210, discount: 69.3, taxable: 140.7, gstRate: 5, tax: 7.04, total: 147.74 },
    },
    {
      // Each step to the paisa: 15 % of 99.99 is 14.9985 → 15.00; 5 % of 84.99 is 4.2495 → 4.25.
      name: 'rounded at each step, not at the end',
      lines: [line('a', 33.33, 3)],
      coupon: 15,
      rate: 5,
      expected: { subtotal: 99.99, discount: 15, taxable: 84.99, gstRate: 5, tax: 4.25, total: 89.24 },
    },
    {
      // 1.115 is stored just below: 111 paise, the way its bill prints it.
      name: 'a price between paise counts as it prints',
      lines: [line('a', 1.115, 2)],
      coupon: 0,
      rate: 5,
      expected: { subtotal: 2.22, discount: 0, taxable: 2.22, gstRate: 5, tax: 0.11, total: 2.33 },
    },
    {
      name: 'decimal rates count as their decimal text',
      lines: [line('a', 1, 1)],
      coupon: 12.5,
      rate: 2.5,
      expected: { subtotal: 1, discount: 0.13, taxable: 0.87, gstRate: 2.5, tax: 0.02, total: 0.89 },
    },
  ])('$name', ({ lines, coupon, rate, expected }) => {
    const totals = computeOrderTotals(lines, coupon, rate);
    for (const [key, value] of Object.entries(expected)) {
      expect(totals[key as keyof typeof totals]).toBe(value);
    }
  });
});

describe('rateMillionths', () => {
  it.each<[number, bigint]>([
    [5, 5_000_000n],
    [12.5, 12_500_000n],
    [33.3333335, 33_333_334n], // the seventh decimal rounds half up
    [0.1 + 0.2, 300_000n], // 0.30000000000000004
    [1e-7, 0n],
    [-3, 0n],
    [250, 100_000_000n],
    [Number.NaN, 0n],
    [1e-5, 10n],
    [99.9999995, 100_000_000n],
  ])('%d %% is %d millionths', (rate, millionths) => {
    expect(rateMillionths(rate)).toBe(millionths);
  });
});

describe('gstRateOf', () => {
  it.each([
    [undefined, 5],
    [null, 5],
    [0, 5],
    ['', 5],
    ['0', 5],
    [18, 18],
    ['18', 18],
    [12.5, 12.5],
  ])('gstPercentage %j gives %d', (value, rate) => {
    expect(gstRateOf(gst(value as Restaurant['gstPercentage']))).toBe(rate);
  });
  it('is 5 without a restaurant record or without the member', () => {
    expect(gstRateOf(undefined)).toBe(5);
    expect(gstRateOf({} as Restaurant)).toBe(5);
  });
});

describe('money display', () => {
  it.each([
    [0, '₹0.00'],
    [236.25, '₹236.25'],
    [5.625, '₹5.63'], // CGST of 11.25: an exact tie goes up
    [0.125, '₹0.13'],
    [1.005, '₹1.00'], // stored just below 1.005
    [1234567.891, '₹1234567.89'],
    [-1e-13, '₹0.00'],
  ])('%d shows as %s', (amount, text) => {
    expect(formatMoney(amount)).toBe(text);
  });
  it('prefixes a discount with "- "', () => {
    expect(formatDiscount(25)).toBe('- ₹25.00');
  });
});

describe('couponPercentFromOrder', () => {
  it.each([
    [{ discountAmount: 25, totalAmount: 250 }, 10],
    [{ discountAmount: 25, totalAmount: 0 }, 0],
    [{ discountAmount: '50', totalAmount: '200' }, 25],
    [{ totalAmount: 200 }, 0],
    // Read back, never below the coupon: 4.1 / 410 × 100 is 0.9999999999999999.
    [{ discountAmount: 4.1, totalAmount: 410 }, 1],
    [{ discountAmount: 69.3, totalAmount: 210 }, 33],
    // ₹1.01 at 33 % is 33 paise: 33 gives it again, though the ratio is 32.67.
    [{ discountAmount: 0.33, totalAmount: 1.01 }, 33],
    [{ discountAmount: 12.5, totalAmount: 100 }, 12.5],
    // The order's own percentage wins over its amounts.
    [{ couponPercentage: 12.5, discountAmount: 13, totalAmount: 100 }, 12.5],
    [{ couponPercentage: null, discountAmount: 25, totalAmount: 250 }, 10],
  ])('%j gives %d', (order, percent) => {
    expect(couponPercentFromOrder(order as unknown as Order)).toBe(percent);
  });
});

describe('billGstRate', () => {
  it.each([
    [{ gstRate: 5 }, gst(18), 5],
    [{ gstRate: null }, gst(18), 18],
    [{}, gst(12), 12],
    [{ gstRate: 0 }, null, 5],
    [null, gst(18), 18],
  ])('order %j with restaurant %j is taxed at %d', (order, restaurant, rate) => {
    expect(billGstRate(order, restaurant)).toBe(rate);
  });
});

describe('readOrderAmounts', () => {
  const both = {
    id: 'o',
    total_amount: 300,
    totalAmount: 250,
    discountAmount: 25,
    discount_amount: 30,
    tax_amount: 0,
    taxAmount: 11.25,
    final_amount: '236.25',
    finalAmount: 999,
  } as unknown as Order;

  it('order screen: snake_case first except the discount; zero and empty fall through', () => {
    expect(readOrderAmounts(both, 'pos')).toEqual({ subtotal: 300, discount: 25, tax: 11.25, final: 236.25 });
  });
  it('floor screen: lowerCamelCase keys only', () => {
    expect(readOrderAmounts(both, 'floor')).toEqual({ subtotal: 250, discount: 25, tax: 11.25, final: 999 });
  });
  it('gives 0 when no key qualifies', () => {
    const order = { id: 'o', total_amount: 120, discountAmount: null, taxAmount: '' } as unknown as Order;
    expect(readOrderAmounts(order, 'floor')).toEqual({ subtotal: 0, discount: 0, tax: 0, final: 0 });
    expect(readOrderAmounts(order, 'pos')).toEqual({ subtotal: 120, discount: 0, tax: 0, final: 0 });
  });
});

describe('cartLinesFromOrder', () => {
  it('rebuilds lines of a service order', () => {
    const order = {
      id: 'o',
      items: [
        {
          menuItemId: 'm1',
          price: '250.00',
          quantity: 2,
          menuItem: { name: 'Paneer Tikka', image: '🧀', category: { name: 'Starters' } },
        },
        { menuItemId: 'm2', price: 40, quantity: '3.7', menuItemName: 'Masala Chai' },
      ],
    } as unknown as Order;
    expect(cartLinesFromOrder(order, 'service')).toEqual([
      { id: 'm1', name: 'Paneer Tikka', price: 250, quantity: 2, category: 'Starters', image: '🧀' },
      { id: 'm2', name: 'Masala Chai', price: 40, quantity: 3, category: '', image: '🍽️' },
    ]);
  });
  it('rebuilds lines of an offline order, an item without menuItemId using its own id', () => {
    const order = {
      id: 'o',
      items: [
        { id: 'i1', menuItemId: 'm1', name: 'Butter Naan', price: 50, quantity: 2, menu_item: { name: 'Butter Naan' } },
        { id: 'm9', name: 'Veg Biryani', price: '100', quantity: 1, menu_item: { name: 'Veg Biryani' } },
      ],
    } as unknown as Order;
    expect(cartLinesFromOrder(order, 'offline')).toEqual([
      { id: 'm1', name: 'Butter Naan', price: 50, quantity: 2, category: '', image: '🍽️' },
      { id: 'm9', name: 'Veg Biryani', price: 100, quantity: 1, category: '', image: '🍽️' },
    ]);
  });
});

describe('offline orders', () => {
  it('draws bill numbers from OFF-1000 to OFF-9999', () => {
    expect(newOfflineBillNumber(() => 0)).toBe('OFF-1000');
    expect(newOfflineBillNumber(() => 0.99999999)).toBe('OFF-9999');
    expect(newOfflineBillNumber()).toMatch(/^OFF-\d{4}$/);
  });

  it('builds the record in its member order with its amounts and rates', () => {
    vi.useFakeTimers({ now: new Date('2025-03-04T05:06:07.089Z') });
    const lines = [line('m1', 33.33, 3)];
    const totals = computeOrderTotals(lines, 15, 5);
    const order = buildOfflineOrder({ id: 't1', number: '4' }, { restaurantId: 'r1' }, lines, 'WELCOME10', totals);
    vi.useRealTimers();
    expect(Object.keys(order)).toEqual([
      'id', 'restaurantId', 'tableId', 'tableName', 'status', 'items', 'couponCode', 'couponPercentage', 'gstRate', 'discountAmount',
      'totalAmount', 'taxAmount', 'finalAmount', 'billNumber', 'isDraft', 'createdAt', 'updatedAt',
    ]);
    expect(order).toMatchObject({
      restaurantId: 'r1', tableId: 't1', tableName: '4', status: 'PENDING', couponCode: 'WELCOME10',
      couponPercentage: 15, gstRate: 5, discountAmount: totals.discount, totalAmount: totals.subtotal, taxAmount: totals.tax, finalAmount: totals.total,
      isDraft: true, createdAt: '2025-03-04T05:06:07.089Z', updatedAt: '2025-03-04T05:06:07.089Z',
    });
    expect(order.id).toMatch(/^[0-9a-f-]{36}$/);
    expect(order.billNumber).toMatch(/^OFF-\d{4}$/);
    expect(order.items).toHaveLength(1);
    expect(Object.keys(order.items[0])).toEqual(['id', 'menuItemId', 'name', 'price', 'quantity', 'menu_item']);
    expect(order.items[0]).toMatchObject({ menuItemId: 'm1', name: 'm1', price: 33.33, quantity: 3, menu_item: { name: 'm1' } });
  });

  it("takes the table's current order id, else current_order_id, and N/A for an empty number", () => {
    const totals = computeOrderTotals([], 0, 5);
    const user = { restaurantId: 'r1' };
    expect(buildOfflineOrder({ id: 't', number: '1', currentOrderId: 'o1' }, user, [], null, totals).id).toBe('o1');
    const legacy = buildOfflineOrder({ id: 't', number: '', current_order_id: 'o2' }, user, [], '', totals);
    expect(legacy).toMatchObject({ id: 'o2', tableName: 'N/A', couponCode: null, couponPercentage: null });
  });
});
