// Month-over-month change of a monthly ledger, from the ledger's own months. A month gets a
// change only when the month before it is in the ledger, had sales to compare with, and
// neither lies after the current month (months still to come hold zeros, not sales).
import { amountOf } from './money';
import { MONTH_NAMES } from './salesRanges';

export interface LedgerMonth {
  name: string;
  total: unknown;
}

/** Percent change of each month against the month before it, or null where there is none. */
export function monthOverMonth(months: readonly LedgerMonth[], currentMonth: number): (number | null)[] {
  const index = (name: string) => (MONTH_NAMES as readonly string[]).indexOf(name);
  return months.map((month, i) => {
    const previous = months[i - 1];
    const at = index(month.name);
    if (!previous || at < 1 || at > currentMonth || index(previous.name) !== at - 1) return null;
    const before = amountOf(previous.total);
    if (before <= 0) return null;
    return ((amountOf(month.total) - before) / before) * 100;
  });
}

/** "+12%", "-40%", "0%": whole percent, halves away from zero. */
export function formatChange(percent: number): string {
  const whole = Math.sign(percent) * Math.round(Math.abs(percent));
  return `${whole > 0 ? '+' : ''}${whole === 0 ? 0 : whole}%`;
}
