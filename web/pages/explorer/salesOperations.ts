// The venue detail's sales exports and purges. Each reports through the web view's alert and
// asks through its confirmation dialog; none shows the service's own message.
import { describeApiError } from '../../api/client';
import { readOrderPages, type OrderListProgress } from '../../api/orderPages';
import type { ExplorerAnalytics } from '../../api/records';
import { restaurantApi } from '../../api/restaurantApi';
import { deliverCsv } from '../../lib/csvDelivery';
import { csvRow, csvText } from '../../lib/csv';
import { monthFileName, rangeFileName, SALES_CSV_HEADER, salesRow } from '../../lib/salesCsv';
import { monthRange, type DateRange } from '../../lib/salesRanges';

export interface Venue {
  id: string;
  name?: string;
}

/** The sales CSV of the venue's orders in the range, read page by page; null when there are none. */
async function salesCsvOf(venue: Venue, range: DateRange, progress?: (at: OrderListProgress) => void): Promise<string | null> {
  const rows = [csvRow(SALES_CSV_HEADER)];
  const read = await readOrderPages(
    { restaurantId: venue.id, startDate: range.start, endDate: range.end },
    (orders) => {
      for (const order of orders) rows.push(csvRow(salesRow(order)));
    },
    progress,
  );
  return read === 0 ? null : csvText(rows);
}

async function saveSales(csv: string, fileName: string): Promise<void> {
  if ((await deliverCsv(csv, fileName)) === 'saved') alert('CSV Exported successfully!');
}

export async function exportRangeCsv(venue: Venue, range: DateRange, progress?: (at: OrderListProgress) => void): Promise<void> {
  try {
    const csv = await salesCsvOf(venue, range, progress);
    if (csv === null) {
      alert('No orders found for the selected period.');
      return;
    }
    await saveSales(csv, rangeFileName(venue.name ?? '', range.start, range.end));
  } catch (err) {
    console.error('Range export failed', describeApiError(err));
    alert('Failed to export data');
  }
}

export async function exportMonthCsv(
  venue: Venue,
  month: string,
  now = new Date(),
  progress?: (at: OrderListProgress) => void,
): Promise<void> {
  const range = monthRange(month, now);
  if (!range) return;
  try {
    const csv = await salesCsvOf(venue, range, progress);
    if (csv === null) {
      alert(`No orders found for ${month} ${String(range.year).padStart(4, '0')}.`);
      return;
    }
    await saveSales(csv, monthFileName(venue.name ?? '', month, range.year));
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
