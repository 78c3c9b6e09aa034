// The orders export: its CSV text, its file name, and what one press of "Export CSV" does
// in a browser and in the desktop host, through the real API client over a stand-in service.
import { AxiosError, type AxiosResponse, type InternalAxiosRequestConfig } from 'axios';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Order } from '../../lib/types';
import { csvRow, csvText } from '../../lib/csv';
import {
  localDateTime,
  ORDERS_CSV_HEADER,
  ordersCsvRow,
  ordersExportFileName,
} from '../../pages/analytics/ordersExport';
import { recordAlerts } from '../recordAlerts';

const HEADER =
  '"Order ID","Date","Table","Items Ordered","Subtotal (Before Tax)","Tax Amount","Final Amount","Status"';

const ORDERS = [
  {
    id: 'o-1',
    billNumber: 1042,
    createdAt: '2026-03-04T19:30:00.000Z',
    table: { number: 'T4' },
    items: [
      { menuItemId: 'm1', price: 250, quantity: 2, menuItem: { name: 'Paneer "Special" Tikka' } },
      { menuItemId: 'm2', price: 40, quantity: 1, name: 'Chai, masala' },
    ],
    totalAmount: 540,
    taxAmount: 27,
    finalAmount: 567,
    status: 'COMPLETED',
  },
  {
    id: 'o-2',
    billNumber: 0,
    createdAt: '2026-03-04T20:00:00.000Z',
    table: null,
    items: [{ menuItemId: 'm3', price: 100, quantity: 0 }, { menuItemId: 'm4', price: 5 }],
    totalAmount: 100.5,
    status: 'PENDING',
  },
  { id: 'o-3', billNumber: '', items: [], table: { number: '' }, status: 'COMPLETED', finalAmount: null },
  { id: 'o-4', items: undefined, totalAmount: 0.1 + 0.2, taxAmount: '12.5', finalAmount: Number.NaN },
  {
    id: 'o-5',
    billNumber: 7,
    createdAt: '2026-03-05T10:00:00.000Z',
    table: { number: '=HYPERLINK("http://x","click")' },
    items: [
      { menuItemId: 'm5', price: 10.45, quantity: 1, name: '@SUM(A1:A9)' },
      { menuItemId: 'm6', price: -5, quantity: -1, name: 'Refund' },
    ],
    totalAmount: 10.450000000000001,
    taxAmount: -5,
    finalAmount: 41.400000000000006,
    status: 'COMPLETED',
  },
  { id: 'o-6', billNumber: 8, table: { number: '+1-2' }, items: [{ menuItemId: 'm7', price: 1, quantity: 1, name: '\tTab' }], status: '-' },
] as unknown as Order[];

// Formula-like texts get a leading apostrophe; amounts (a negative one too) stay numbers with two decimals.
const GOLDEN = [
  HEADER,
  '"1042","D:2026-03-04T19:30:00.000Z","T4","2x Paneer ""Special"" Tikka; 1x Chai, masala","540.00","27.00","567.00","COMPLETED"',
  '"o-2","D:2026-03-04T20:00:00.000Z","N/A","1x Unknown; 1x Unknown","100.50","0.00","0.00","PENDING"',
  '"o-3","D:","N/A","","0.00","0.00","0.00","COMPLETED"',
  '"o-4","D:","N/A","","0.30","12.50","0.00",""',
  '"7","D:2026-03-05T10:00:00.000Z","\'=HYPERLINK(""http://x"",""click"")","1x @SUM(A1:A9); -1x Refund","10.45","-5.00","41.40","COMPLETED"',
  '"8","D:","\'+1-2","1x \tTab","0.00","0.00","0.00","\'-"',
].join('\n');

function ordersCsv(orders: ReadonlyArray<Order>, formatDate?: (iso: string | undefined) => string): string {
  return csvText([csvRow([...ORDERS_CSV_HEADER]), ...orders.map((order) => csvRow(ordersCsvRow(order, formatDate)))]);
}

describe('orders CSV', () => {
  it('writes the golden text for a small list', () => {
    expect(ordersCsv(ORDERS, (iso) => `D:${iso ?? ''}`)).toBe(GOLDEN);
  });

  it('writes the header alone for a restaurant without orders: eight cells, no line break', () => {
    expect(ordersCsv([])).toBe(HEADER);
  });

  it('writes the date as the web view shows a local date and time', () => {
    const iso = '2026-03-04T19:30:00.000Z';
    expect(ordersCsv([ORDERS[0]]).split('\n')[1].split('","')[1]).toBe(new Date(iso).toLocaleString());
    expect(localDateTime(undefined)).toBe('');
    expect(localDateTime('not a time')).toBe('');
  });
});

describe('ordersExportFileName', () => {
  it.each<[string, string]>([
    // 01:00 on the 5th at +05:30 is still the 4th in UTC.
    ['2026-03-04T19:30:00.000Z', 'orders_export_2026-03-04.csv'],
    ['2026-12-31T23:59:59.999Z', 'orders_export_2026-12-31.csv'],
    ['2027-01-01T00:00:00.000Z', 'orders_export_2027-01-01.csv'],
  ])('%s → %s', (iso, name) => {
    expect(ordersExportFileName(new Date(iso))).toBe(name);
  });
});

describe('exportOrdersCsv', () => {
  const w = window as unknown as Record<string, unknown>;
  afterEach(() => {
    delete w.__PLOVANI__;
    vi.restoreAllMocks();
    vi.useRealTimers();
  });

  // Fresh modules, so the desktop check sees the globals given; the service answers `orders`.
  // `orders` may be a list of answers, one per request, for a read of several pages.
  async function load(globals: Record<string, unknown>, orders: unknown, status = 200, pages?: unknown[]) {
    Object.assign(w, globals);
    vi.resetModules();
    const { api } = await import('../../api');
    const requests: string[] = [];
    api.defaults.adapter = async (config: InternalAxiosRequestConfig) => {
      requests.push(`${config.url} ${JSON.stringify(config.params)}`);
      const answer = pages ? pages[requests.length - 1] : orders;
      const response: AxiosResponse = {
        data: JSON.stringify(answer),
        status: answer === undefined ? 500 : status,
        statusText: '',
        headers: { 'content-type': 'application/json' },
        config,
      };
      if (response.status !== 200) throw new AxiosError('refused', 'ERR_BAD_RESPONSE', config, {}, response);
      return response;
    };
    const alerts = recordAlerts();
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { exportOrdersCsv } = await import('../../pages/analytics/ordersExport');
    return { exportOrdersCsv, requests, alerts };
  }

  it.each<[unknown, string[]]>([
    [true, ['CSV Exported successfully!']],
    [false, []],
  ])('in the desktop host hands the text and name to save_csv_file; answer %s alerts %j', async (answer, expected) => {
    vi.useFakeTimers({ toFake: ['Date'], now: new Date('2026-03-04T19:30:00.000Z') });
    const invoke = vi.fn(async () => answer);
    const { exportOrdersCsv, requests, alerts } = await load({ __PLOVANI__: { core: { invoke } } }, [ORDERS[1]]);
    await exportOrdersCsv('r-1');
    expect(requests).toEqual(['/orders {"restaurantId":"r-1","limit":2000}']);
    expect(invoke).toHaveBeenCalledWith('save_csv_file', {
      content: ordersCsv([ORDERS[1]]),
      defaultName: 'orders_export_2026-03-04.csv',
    });
    expect(alerts).toEqual(expected);
  });

  it('in a browser downloads without a message', async () => {
    const { exportOrdersCsv, alerts } = await load({}, []);
    const blobs: Blob[] = [];
    URL.createObjectURL = vi.fn((blob: Blob) => (blobs.push(blob), 'blob:x'));
    URL.revokeObjectURL = vi.fn();
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => {});
    await exportOrdersCsv('r-1');
    expect(click).toHaveBeenCalledTimes(1);
    expect(await blobs[0].text()).toBe(HEADER);
    expect(alerts).toEqual([]);
  });

  it.each<[string, unknown, number]>([
    ['a refused call', { message: 'no' }, 500],
    ['an answer that is neither a list nor a page', { orders: [] }, 200],
  ])('%s alerts "Export failed"', async (_name, body, status) => {
    const invoke = vi.fn(async () => true);
    const { exportOrdersCsv, alerts } = await load({ __PLOVANI__: { core: { invoke } } }, body, status);
    await exportOrdersCsv('r-1');
    expect(alerts).toEqual(['Export failed']);
    expect(invoke).not.toHaveBeenCalled();
  });

  it('reads every page in turn, writes their rows in the service\'s order and reports each page', async () => {
    const invoke = vi.fn(async () => true);
    const pages = [
      { orders: [ORDERS[1]], next: '2026-03-04T10:00:00.000Z|7', total: 2 },
      { orders: [ORDERS[0]], next: null },
    ];
    const { exportOrdersCsv, requests, alerts } = await load({ __PLOVANI__: { core: { invoke } } }, null, 200, pages);
    const progress = vi.fn();
    await exportOrdersCsv('r-1', progress);
    expect(requests).toEqual([
      '/orders {"restaurantId":"r-1","limit":2000}',
      '/orders {"restaurantId":"r-1","limit":2000,"cursor":"2026-03-04T10:00:00.000Z|7"}',
    ]);
    expect(invoke).toHaveBeenCalledWith('save_csv_file', expect.objectContaining({ content: ordersCsv([ORDERS[1], ORDERS[0]]) }));
    expect(progress.mock.calls).toEqual([[{ read: 1, total: 2 }], [{ read: 2, total: 2 }]]);
    expect(alerts).toEqual(['CSV Exported successfully!']);
  });

  it('a page that fails after others were read writes no file and alerts "Export failed"', async () => {
    const invoke = vi.fn(async () => true);
    const { exportOrdersCsv, requests, alerts } = await load({ __PLOVANI__: { core: { invoke } } }, null, 200, [
      { orders: [ORDERS[1]], next: 'c-1', total: 2 },
    ]);
    await exportOrdersCsv('r-1');
    expect(requests).toHaveLength(2);
    expect(invoke).not.toHaveBeenCalled();
    expect(alerts).toEqual(['Export failed']);
  });

  it('does nothing without a restaurant', async () => {
    const { exportOrdersCsv, requests, alerts } = await load({}, []);
    await exportOrdersCsv(null);
    expect(requests).toEqual([]);
    expect(alerts).toEqual([]);
  });
});
