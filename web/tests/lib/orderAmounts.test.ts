// The amount rule against the table the service's own test reads, so the two cannot drift.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { paiseOf } from '../../lib/money';
import { computeOrderTotals, couponPercentFromOrder } from '../../lib/pricing';

interface TotalsRow {
  lines: Array<[number, number]>;
  couponPercent: number;
  gstRate: number;
  subtotal: number;
  discount: number;
  tax: number;
  total: number;
  why: string;
}

interface ReadBackRow {
  subtotal: number;
  discount: number;
  percent: number;
  why: string;
}

const TABLE_PATH = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  '../../../backoffice/tests/data/order_amounts.json',
);
const table = JSON.parse(readFileSync(TABLE_PATH, 'utf8')) as { totals: TotalsRow[]; readBack: ReadBackRow[] };

describe('the amount rule', () => {
  it('has cases to check', () => {
    expect(table.totals.length).toBeGreaterThan(100);
    expect(table.readBack.length).toBeGreaterThan(50);
  });

  it('gives every case of the shared table, to the paisa', () => {
    const wrong = table.totals.filter((row) => {
      const lines = row.lines.map(([price, quantity]) => ({ price, quantity }));
      const t = computeOrderTotals(lines, row.couponPercent, row.gstRate);
      const got = [t.subtotal, t.discount, t.tax, t.total].map(paiseOf);
      // The amounts are whole paise: what the cart shows is what the bill prints.
      return got.join() !== [row.subtotal, row.discount, row.tax, row.total].join() || t.total !== row.total / 100;
    });
    expect(wrong).toEqual([]);
  });

  it('reads a percentage back from an order without one as the table says', () => {
    const wrong = table.readBack.filter(
      (row) => couponPercentFromOrder({ discountAmount: row.discount, totalAmount: row.subtotal }) !== row.percent,
    );
    expect(wrong).toEqual([]);
  });
});
