// What the dashboard shows of the service's figures (or of its stored copy), read so that a
// missing or malformed member shows as zero or empty instead of "NaN" or "null".
import type { DashboardFigures } from '../../api';
import { amountOf } from '../../lib/money';

export type RecentOrder = DashboardFigures['recentOrders'][number];

export const EMPTY_FIGURES: DashboardFigures = { todayRevenue: 0, todayOrders: 0, totalTables: 0, recentOrders: [] };

const text = (value: unknown): string => (typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '');

export function readDashboardFigures(data: unknown): DashboardFigures {
  if (typeof data !== 'object' || data === null) return EMPTY_FIGURES;
  const raw = data as Record<string, unknown>;
  const rows = Array.isArray(raw.recentOrders) ? raw.recentOrders : [];
  return {
    todayRevenue: amountOf(raw.todayRevenue),
    todayOrders: amountOf(raw.todayOrders),
    totalTables: amountOf(raw.totalTables),
    recentOrders: rows
      .filter((row): row is Record<string, unknown> => typeof row === 'object' && row !== null)
      .map((row) => ({
        id: text(row.id),
        tableNumber: text(row.tableNumber),
        time: text(row.time),
        totalAmount: amountOf(row.totalAmount),
        status: text(row.status),
      })),
  };
}

/** "#" and the first four characters of the id, in capitals. */
export function shortOrderId(id: string): string {
  return `#${id.slice(0, 4).toUpperCase()}`;
}

/** The time of day in the web view's locale; empty for a time it cannot read. */
export function timeOfDay(iso: string): string {
  const date = new Date(iso);
  return iso === '' || Number.isNaN(date.getTime()) ? '' : date.toLocaleTimeString();
}
