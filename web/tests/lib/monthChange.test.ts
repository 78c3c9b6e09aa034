import { describe, expect, it } from 'vitest';
import { formatChange, monthOverMonth } from '../../lib/monthChange';

const ledger = (totals: number[]) =>
  ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun'].slice(0, totals.length).map((name, i) => ({ name, total: totals[i] }));

describe('month-over-month change of the ledger', () => {
  it('compares each month with the one before it, up to the current month', () => {
    // Current month: May (index 4); June is still to come.
    expect(monthOverMonth(ledger([1000, 1500, 750, 750, 0, 0]), 4)).toEqual([null, 50, -50, 0, -100, null]);
  });

  it('gives no change after a month without sales', () => {
    expect(monthOverMonth(ledger([0, 500, 800]), 11)).toEqual([null, null, 60]);
  });

  it('gives no change when the month before is missing from the ledger', () => {
    const months = [
      { name: 'Jan', total: 100 },
      { name: 'Mar', total: 200 },
      { name: 'Oops', total: 300 },
    ];
    expect(monthOverMonth(months, 11)).toEqual([null, null, null]);
  });

  it('reads totals sent as text', () => {
    expect(monthOverMonth([{ name: 'Jan', total: '200' }, { name: 'Feb', total: '250.5' }], 1)).toEqual([null, 25.25]);
  });

  it.each([
    [12.4, '+12%'],
    [12.5, '+13%'],
    [-12.5, '-13%'],
    [-0.4, '0%'],
    [0, '0%'],
    [-100, '-100%'],
  ])('%d reads %s', (percent, text) => {
    expect(formatChange(percent)).toBe(text);
  });
});
