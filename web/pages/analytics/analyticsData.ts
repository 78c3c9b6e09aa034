// The detailed analytics as the screen draws them: every figure a finite number and every
// list a list, whatever the service answered.
import type { DetailedAnalytics, Timeframe } from '../../api';
import { amountOf } from '../../lib/money';

export const TIMEFRAMES: ReadonlyArray<{ value: Timeframe; label: string }> = [
  { value: 'today', label: 'Today' },
  { value: '7days', label: 'Last 7 Days' },
  { value: '30days', label: 'Last 30 Days' },
  { value: 'month', label: 'Current Month' },
  { value: 'year', label: 'This Year' },
];

export const INITIAL_TIMEFRAME: Timeframe = '7days';

/** Primary, accent, success, warning, then indigo; entry i takes colour i modulo 5. */
export const CHART_PALETTE = ['#E23744', '#1C1C1C', '#257D3E', '#FFA700', '#4F46E5'] as const;

export function paletteColour(index: number): string {
  return CHART_PALETTE[index % CHART_PALETTE.length];
}

const record = (value: unknown): Record<string, unknown> =>
  typeof value === 'object' && value !== null ? (value as Record<string, unknown>) : {};

const list = (value: unknown): Record<string, unknown>[] => (Array.isArray(value) ? value.map(record) : []);

const label = (value: unknown): string => (typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '');

export function readDetailedAnalytics(data: unknown): DetailedAnalytics {
  const raw = record(data);
  const overview = record(raw.overview);
  return {
    overview: {
      totalRevenue: amountOf(overview.totalRevenue),
      totalOrders: amountOf(overview.totalOrders),
      newCustomers: amountOf(overview.newCustomers),
      avgOrderValue: amountOf(overview.avgOrderValue),
    },
    salesData: list(raw.salesData).map((point) => ({ name: label(point.name), total: amountOf(point.total) })),
    categoryData: list(raw.categoryData).map((entry) => ({ name: label(entry.name), value: amountOf(entry.value) })),
  };
}
