// What the network dashboard shows of GlobalAnalytics, with the breakdown in drawing order.
import type { GlobalAnalytics } from '../../api/records';
import { amountOf } from '../../lib/money';

export type BreakdownEntry = GlobalAnalytics['restaurantBreakdown'][number];

/** Highest revenue first; entries with equal revenue keep the service's order. */
export function byRevenue(breakdown: readonly BreakdownEntry[] | null | undefined): BreakdownEntry[] {
  // Array.prototype.sort is stable, so equal revenues stay in the order they came.
  return [...(breakdown ?? [])].sort((a, b) => amountOf(b.totalRevenue) - amountOf(a.totalRevenue));
}

/** Bars alternate from the left: primary, dark, primary... */
export function barColour(position: number): string {
  return position % 2 === 0 ? '#E23744' : '#1C1C1C';
}

/** Revenue per order in whole rupees; the order count counts as 1 when it is 0 or missing. */
export function averageOrderValue(overview: GlobalAnalytics['overview'] | undefined): number {
  const orders = amountOf(overview?.totalOrders) || 1;
  return Math.round(amountOf(overview?.totalRevenue) / orders);
}

/** The chip over the figures: the service counts them over the current month. */
export function monthCaption(now: Date, locales?: Intl.LocalesArgument): string {
  return now.toLocaleDateString(locales, { month: 'long', year: 'numeric' });
}

/** A bar's label: whole while few bars share the axis, shortened to fit when many do. */
export function axisName(name: unknown, bars: number): string {
  const text = String(name ?? '');
  const room = bars > 6 ? 14 : Math.max(8, Math.floor(60 / Math.max(bars, 1)));
  const letters = Array.from(text);
  return letters.length > room ? `${letters.slice(0, room - 1).join('')}…` : text;
}
