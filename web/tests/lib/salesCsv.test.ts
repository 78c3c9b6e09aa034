import { afterEach, describe, expect, it, vi } from 'vitest';
import { csvRow, csvText } from '../../lib/csv';
import { monthFileName, rangeFileName, SALES_CSV_HEADER, salesRow } from '../../lib/salesCsv';
import type { Order } from '../../lib/types';

function salesCsv(orders: readonly Order[]): string {
  return csvText([csvRow(SALES_CSV_HEADER), ...orders.map((order) => csvRow(salesRow(order)))]);
}

const HEADER = '"Order ID","Date","Table","Subtotal","Tax","Final Amount","Status","Items"';

afterEach(() => vi.restoreAllMocks());

describe('sales CSV', () => {
  it('writes one quoted row per order in the given order, item names without quantities', () => {
    vi.spyOn(Date.prototype, 'toLocaleString').mockImplementation(function (this: Date) {
      return `local ${this.toISOString()}`;
    });
    const orders: Order[] = [
      {
        id: 'o-2',
        billNumber: 12,
        createdAt: '2026-03-31T18:00:00.000Z',
        table: { number: 'T4' },
        totalAmount: 200,
        taxAmount: 10,
        finalAmount: 210,
        status: 'COMPLETED',
        items: [
          { menuItemId: 'm1', price: 100, quantity: 2, menuItem: { name: 'Dal "Special"' } },
          { menuItemId: 'm2', price: 0, quantity: 1, name: 'Water' },
          { menuItemId: 'm3', price: 0, quantity: 1 },
        ],
      },
      { id: 'o-1', billNumber: 0, status: 'PENDING', items: [] },
    ];
    expect(salesCsv(orders)).toBe(
      [
        HEADER,
        '"12","local 2026-03-31T18:00:00.000Z","T4","200.00","10.00","210.00","COMPLETED","Dal ""Special""; Water; Unknown"',
        '"o-1","","N/A","0.00","0.00","0.00","PENDING",""',
      ].join('\n'),
    );
  });

  it('an amount sent as text is written as its number; every amount with two decimals', () => {
    const csv = salesCsv([{ id: 'x', billNumber: 1, totalAmount: '12.50' as never, taxAmount: 0.1 + 0.2, finalAmount: 12.8 }]);
    expect(csv.split('\n')[1]).toBe('"1","","N/A","12.50","0.30","12.80","",""');
  });

  it('golden: a formula-like table number and item are defused, a negative and a noisy amount stay numbers', () => {
    const orders: Order[] = [
      {
        id: 'o-9',
        billNumber: 31,
        table: { number: '=HYPERLINK("http://x","click")' },
        totalAmount: 10.450000000000001,
        taxAmount: -5,
        finalAmount: 41.400000000000006,
        status: 'COMPLETED',
        items: [{ menuItemId: 'm1', price: 1, quantity: 1, name: '@cmd' }],
      },
      { id: 'o-10', billNumber: 32, table: { number: '+1-2' }, totalAmount: -0.5, status: 'PENDING', items: [] },
    ];
    expect(salesCsv(orders)).toBe(
      [
        HEADER,
        `"31","","'=HYPERLINK(""http://x"",""click"")","10.45","-5.00","41.40","COMPLETED","'@cmd"`,
        `"32","","'+1-2","-0.50","0.00","0.00","PENDING",""`,
      ].join('\n'),
    );
  });
});

describe('export file names', () => {
  it.each<[string, string, string]>([
    ['blanks stay', rangeFileName('Spice Route', '2026-03-01', '2026-03-31'), 'Spice Route_sales_2026-03-01_to_2026-03-31.csv'],
    ['the month form', monthFileName('Spice Route', 'Mar', 2026), 'Spice Route_sales_Mar_2026.csv'],
    ['separators cannot lead elsewhere', monthFileName('../../etc/Bar\\Grill', 'Jan', 2026), '.._.._etc_Bar_Grill_sales_Jan_2026.csv'],
    ['characters no file name may hold', rangeFileName('A:B*C?"D"<E>|F\tG', '2026-01-01', '2026-01-02'), 'A_B_C__D__E__F_G_sales_2026-01-01_to_2026-01-02.csv'],
    ['other letters stay as they are', monthFileName('Café Ñandú & Co.', 'Dec', 2026), 'Café Ñandú & Co._sales_Dec_2026.csv'],
  ])('%s', (_name, actual, expected) => {
    expect(actual).toBe(expected);
  });
});
