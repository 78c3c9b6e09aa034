// The venue detail's sales exports and purges. Each reports through the web view's alert and
// asks through its confirmation dialog; none shows the service's own message.
import { api, describeApiError } from '../../api/client';
import type { ExplorerAnalytics } from '../../api/records';
import { restaurantApi } from '../../api/restaurantApi';
import { deliverCsv } from '../../lib/csvDelivery';
import { monthFileName, rangeFileName, salesCsv } from '../../lib/salesCsv';
import { monthRange, type DateRange } from '../../lib/salesRanges';
import type { Order } from '../../lib/types';

export interface Venue {
  id: string;
  name?: string;
}

async function fetchOrders(venue: Venue, range: DateRange): Promise<Order[]> {
  const { data } = await api.get<Order[]>('/orders', {
    params: { restaurantId: venue.id, startDate: range.start, endDate: range.end },
  });
  if (!Array.isArray(data)) throw new Error('the orders answer is not a list');
  return data;
}

async function saveSales(orders: Order[], fileName: string): Promise<void> {
  if ((await deliverCsv(salesCsv(orders), fileName)) === 'saved') alert('CSV Exported successfully!');
}

export async function exportRangeCsv(venue: Venue, range: DateRange): Promise<void> {
  try {
    const orders = await fetchOrders(venue, range);
    if (orders.length === 0) {
      alert('No orders found for the selected period.');
      return;
    }
    await saveSales(orders, rangeFileName(venue.name ?? '', range.start, range.end));
  } catch (err) {
    console.error('Range export failed', describeApiError(err));
    alert('Failed to export data');
  }
}

export async function exportMonthCsv(venue: Venue, month: string, now = new Date()): Promise<void> {
  const range = monthRange(month, now);
  if (!range) return;
  try {
    const orders = await fetchOrders(venue, range);
    if (orders.length === 0) {
      alert(`No orders found for ${month} ${String(range.year).padStart(4, '0')}.`);
      return;
    }
    await saveSales(orders, monthFileName(venue.name ?? '', month, range.year));
  } catch (err) {
    console.error('Month export failed', describeApiError(err));
    alert('Failed to export data');
  }
}

interface PurgeTexts {
  question: string;
  done: string;
  failed: string;
}

async function purge(venue: Venue, month: string | undefined, texts: PurgeTexts, show: (data: ExplorerAnalytics) => void) {
  if (!confirm(texts.question)) return;
  try {
    await restaurantApi.deleteMonthlyData(venue.id, month);
  } catch (err) {
    console.error('Purge failed', describeApiError(err));
    alert(texts.failed);
    return;
  }
  // The data is gone once the deletion answered: a failed reload must not report the purge
  // as failed (which invites a second, pointless attempt). The detail then keeps its figures.
  try {
    const { data } = await restaurantApi.getExplorerAnalytics(venue.id);
    show(data);
  } catch (err) {
    console.error('Failed to reload venue intelligence after the purge', describeApiError(err));
  }
  alert(texts.done);
}

export function purgeCurrentMonth(venue: Venue, show: (data: ExplorerAnalytics) => void): Promise<void> {
  return purge(
    venue,
    undefined,
    {
      question:
        'Are you absolutely sure? This will delete all order and transaction data for this restaurant for the current month.',
      done: 'Monthly data purged successfully.',
      failed: 'Failed to purge monthly data.',
    },
    show,
  );
}

export function purgeMonth(venue: Venue, month: string, show: (data: ExplorerAnalytics) => void): Promise<void> {
  return purge(
    venue,
    month,
    {
      question: `Are you absolutely sure? This will delete all order and transaction data for ${month} permanently.`,
      done: `${month} order data purged successfully.`,
      failed: `Failed to purge order data for ${month}.`,
    },
    show,
  );
}
