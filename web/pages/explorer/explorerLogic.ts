// What the restaurant explorer computes from the service's answers.
import type { ExplorerAnalytics, GlobalAnalytics } from '../../api/records';
import { amountOf } from '../../lib/money';
import type { Restaurant } from '../../lib/types';

/** Name, address or any user's e-mail contains the text, ignoring case; the text is not trimmed. */
export function matchesSearch(restaurant: Restaurant, text: string): boolean {
  const needle = text.toLowerCase();
  const holds = (value: unknown) => typeof value === 'string' && value.toLowerCase().includes(needle);
  return holds(restaurant.name) || holds(restaurant.address) || (restaurant.users ?? []).some((u) => holds(u?.email));
}

export function searchRestaurants(restaurants: readonly Restaurant[], text: string): Restaurant[] {
  return text === '' ? [...restaurants] : restaurants.filter((r) => matchesSearch(r, text));
}

export type BreakdownEntry = GlobalAnalytics['restaurantBreakdown'][number];

/** The breakdown entries by restaurant id, for the cards' "Monthly Yield" and "Orders". */
export function breakdownById(global: GlobalAnalytics | null): Map<string, BreakdownEntry> {
  return new Map((global?.restaurantBreakdown ?? []).map((entry) => [entry.id, entry]));
}

/** Network revenue per listed restaurant in whole rupees (halves up); an empty list divides by 1. */
export function averageOutletRevenue(global: GlobalAnalytics | null, restaurantCount: number): number {
  return Math.round(amountOf(global?.overview?.totalRevenue) / (restaurantCount || 1));
}

/** The calendar cell's tint: 0.02 up to 2,000, rising to 0.1 at 10,000; null for no revenue. */
export function calendarAlpha(revenue: unknown): number | null {
  const value = amountOf(revenue);
  if (value <= 0) return null;
  return Math.max(0.02, Math.min(value / 10000, 1) * 0.1);
}

/** The growth chart's months: the last six of the ledger, or all of them when fewer. */
export function growthMonths(data: ExplorerAnalytics | null): ExplorerAnalytics['yearlyData'] {
  return (data?.yearlyData ?? []).slice(-6);
}

/** The restaurant's administrator: the first of its users. */
export function adminOf(restaurant: Restaurant | null) {
  return restaurant?.users?.[0];
}
