// The order-taking screen online, through the real API client over a stand-in service:
// what each refused call shows, the coupon check, the load's fallback and completion.
import { act, cleanup, fireEvent, screen, within } from '@testing-library/react';
import { AxiosError, type InternalAxiosRequestConfig } from 'axios';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { api } from '../../api';
import type { Order, Table } from '../../lib/types';
import { useAppStore } from '../../store/appStore';
import { jsonAnswer } from '../jsonAnswer';
import { recordAlerts } from '../recordAlerts';
import { drainTasks } from '../keptFixture';
import { signInStaff } from '../staffSignedIn';
import { renderPos } from './renderPos';

const R = 'r-1';

interface Refusal {
  status: number;
  data?: unknown;
}

let tables: Table[];
let orders: Map<string, Order>;
let refusals: Map<string, Refusal>;
let sent: string[];
let alerts: string[];
let errors: unknown[][];

const order = (id: string, tableId: string, name: string, couponCode: string | null = null): Order => ({
  id,
  billNumber: Number(id.replace(/\D/g, '')) + 100,
  tableId,
  status: 'PENDING',
  couponCode,
  items: [{ id: `i-${id}`, menuItemId: `m-${name}`, price: 60, quantity: 2, menuItem: { name } }],
  totalAmount: 120,
  discountAmount: couponCode ? 10 : 0,
  taxAmount: 5.5,
  finalAmount: 115.5,
});

function answer(method: string, path: string, params: Record<string, unknown>, body: unknown): unknown {
  const orderId = /^\/orders\/([^/]+)/.exec(path)?.[1];
  switch (`${method} ${path.replace(/^\/orders\/[^/]+/, '/orders/:id')}`) {
    case `GET /restaurants/${R}`:
      return { id: R, name: 'Bistro', gstPercentage: 18 };
    case 'GET /categories':
      return [{ id: 'c-1', name: 'Mains' }];
    case 'GET /menu-items':
      return [{ id: 'm-Dal', name: 'Dal', price: 80, categoryId: 'c-1', category: { id: 'c-1', name: 'Mains' } }];
    case 'GET /tables':
      return tables;
    case 'GET /coupons':
      return [];
    case 'GET /coupons/validate':
      return { code: String(params.code), discountPercentage: '10' };
    case 'GET /orders/:id':
      return orders.get(decodeURIComponent(orderId!));
    case 'POST /orders/:id/complete-payment': {
      const done = { ...orders.get(orderId!)!, status: 'COMPLETED' as const, paymentMethod: 'CASH' };
      orders.set(orderId!, done);
      tables = tables.map((t) => (t.currentOrderId === orderId ? { ...t, status: 'EMPTY', currentOrderId: null } : t));
      return done;
    }
    case 'POST /orders/:id/transfer': {
      const target = (body as { newTableId: string }).newTableId;
      tables = tables.map((t) =>
        t.currentOrderId === orderId
          ? { ...t, status: 'EMPTY', currentOrderId: null }
          : t.id === target
            ? { ...t, status: 'OCCUPIED', currentOrderId: orderId! }
            : t,
      );
      return {};
    }
  }
  throw new Error(`no stand-in answer for ${method} ${path}`);
}

beforeEach(() => {
  tables = [
    { id: 't-1', number: '1', status: 'OCCUPIED', currentOrderId: 'o-1' },
    { id: 't-2', number: '2', status: 'OCCUPIED', currentOrderId: 'o-2' },
    { id: 't-3', number: '3', status: 'EMPTY', currentOrderId: null },
  ];
  orders = new Map([
    ['o-1', order('o-1', 't-1', 'Lassi')],
    ['o-2', order('o-2', 't-2', 'Kulfi', 'ODD')],
  ]);
  refusals = new Map();
  sent = [];
  api.defaults.adapter = async (config: InternalAxiosRequestConfig) => {
    const method = (config.method ?? 'get').toUpperCase();
    const path = config.url ?? '';
    sent.push(`${method} ${path}`);
    const params = (config.params ?? {}) as Record<string, unknown>;
    const body: unknown = typeof config.data === 'string' ? JSON.parse(config.data) : config.data;
    const refusal = refusals.get(`${method} ${path}`);
    const response = (status: number, data: unknown) => jsonAnswer(config, status, data ?? '');
    if (refusal) throw new AxiosError('refused', 'ERR_BAD_RESPONSE', config, {}, response(refusal.status, refusal.data));
    return response(200, answer(method, path, params, body));
  };
  vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(true);
  alerts = recordAlerts();
  vi.spyOn(window, 'confirm').mockReturnValue(true);
  errors = [];
  vi.spyOn(console, 'error').mockImplementation((...args: unknown[]) => void errors.push(args));
  signInStaff(R);
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const click = (element: HTMLElement) => act(async () => {
    fireEvent.click(element);
    await drainTasks();
  });
const button = (name: string | RegExp) => screen.getByRole('button', { name });
const cartNames = () => useAppStore.getState().currentOrder.map((line) => line.name);
const errorTexts = () => errors.map((args) => args[0]);

async function pick(number: string, then?: string) {
  await click(screen.getByTestId(`table-tile-${number}`));
  if (then) await click(button(then));
}

async function openTable(number: string) {
  await click(button(/\((Change|Choose)\)$/));
  await pick(number);
}

describe('refused calls', () => {
  const cases: Array<{
    name: string;
    refuse: string;
    act: () => Promise<void>;
    alert: string;
    console: string;
    after: () => void;
  }> = [
    {
      name: 'placing',
      refuse: 'POST /orders',
      act: async () => {
        await pick('3');
        await click(screen.getByTestId('menu-card'));
        await click(button('Place Order'));
      },
      alert: 'Failed to place order.',
      console: 'Failed to place order:',
      after: () => {
        expect(cartNames()).toEqual(['Dal']);
        expect(screen.getByText('Table #3')).toBeTruthy();
      },
    },
    {
      name: 'completing',
      refuse: 'POST /orders/o-1/complete-payment',
      act: async () => {
        await pick('1', 'Add More Order');
        await click(button('Complete & Print Bill'));
      },
      alert: 'Failed to complete order.',
      console: 'Failed to complete order:',
      after: () => {
        expect(cartNames()).toEqual(['Lassi']);
        expect(screen.getByText('(Adding to Order)')).toBeTruthy();
        expect(screen.queryByRole('heading', { name: 'Select a Table' })).toBeNull();
      },
    },
    {
      name: 'transferring',
      refuse: 'POST /orders/o-1/transfer',
      act: async () => {
        await pick('1', 'Transfer Table');
        await click(screen.getByTestId('transfer-tile-3'));
      },
      alert: 'Failed to transfer table.',
      console: 'Failed to transfer table:',
      after: () => {
        expect(screen.getByText('Select an empty table to transfer to')).toBeTruthy();
        expect(screen.getByText('Table #1')).toBeTruthy();
      },
    },
  ];

  const bodies: Array<{ body: string; refusal: Refusal; shown?: string }> = [
    { body: "the service's reason", refusal: { status: 400, data: { message: 'Coupon ODD is not valid' } }, shown: 'Coupon ODD is not valid' },
    { body: 'a reason at a server error', refusal: { status: 500, data: { message: 'database is locked' } }, shown: 'database is locked' },
    { body: "a proxy's page, no reason", refusal: { status: 502, data: '<html>Bad Gateway</html>' } },
  ];
  const rows = cases.flatMap((c) => bodies.map((b) => ({ ...c, ...b })));

  it.each(rows)('$name, refused with $body: that reason, else a fixed alert, and the screen as it was', async (c) => {
    refusals.set(c.refuse, c.refusal);
    await renderPos();
    await c.act();
    expect(alerts).toEqual([c.shown ?? c.alert]);
    expect(errorTexts()).toContain(c.console);
    expect(screen.queryByTestId('bill-document')).toBeNull();
    c.after();
  });
});

describe('coupon online', () => {
  const cases: Array<{ typed: string; refusal?: Refusal; shown: string; applied: boolean; asked?: string }> = [
    { typed: '   ', shown: 'Please enter a coupon code.', applied: false },
    { typed: ' welcome10 ', shown: 'Coupon WELCOME10 applied successfully!', applied: true, asked: 'WELCOME10' },
    { typed: 'nope', refusal: { status: 404, data: { message: 'Coupon has expired' } }, shown: 'Coupon has expired', applied: false },
    { typed: 'nope', refusal: { status: 500, data: {} }, shown: 'Invalid coupon code.', applied: false },
  ];

  it.each(cases)('"$typed" shows "$shown"', async ({ typed, refusal, shown, applied, asked }) => {
    if (refusal) refusals.set('GET /coupons/validate', refusal);
    await renderPos();
    await pick('3');
    await click(screen.getByTestId('menu-card'));
    fireEvent.change(screen.getByPlaceholderText('ENTER COUPON CODE'), { target: { value: typed } });
    await click(button('Apply'));
    expect(screen.getByText(shown)).toBeTruthy();
    expect(screen.queryByText('10% Off applied') !== null).toBe(applied);
    expect(sent.filter((s) => s === 'GET /coupons/validate')).toHaveLength(typed.trim() ? 1 : 0);
    if (asked) expect(screen.getByText(asked)).toBeTruthy();
  });

  it("a reopened order's coupon replaces the texts of the previous table's check", async () => {
    await renderPos();
    await pick('3');
    await click(screen.getByTestId('menu-card'));
    fireEvent.change(screen.getByPlaceholderText('ENTER COUPON CODE'), { target: { value: 'welcome10' } });
    await click(button('Apply'));
    expect(screen.getByText('Coupon WELCOME10 applied successfully!')).toBeTruthy();
    await openTable('2');
    await click(button('Add More Order'));
    expect(cartNames()).toEqual(['Kulfi']);
    expect(screen.getByText('ODD')).toBeTruthy();
    expect(screen.queryByText(/applied successfully/)).toBeNull();
  });
});

describe('loading', () => {
  it('a failed fetch shows the fresh data so far and the copies for the rest; coupons are only stored', async () => {
    localStorage.setItem(`pos_menu_items_${R}`, JSON.stringify([{ id: 'm-old', name: 'Old Soup', price: 50 }]));
    localStorage.setItem(`pos_tables_${R}`, JSON.stringify([{ id: 't-9', number: '9', status: 'EMPTY' }]));
    refusals.set('GET /menu-items', { status: 503 });
    refusals.set('GET /coupons', { status: 503 });
    await renderPos();
    expect(errorTexts()).toEqual(['Failed to fetch online POS data, loading cache...', 'Failed to pre-cache coupons in POS:']);
    expect(screen.getByRole('button', { name: 'Mains' })).toBeTruthy();
    expect(screen.getByTestId('menu-card').textContent).toContain('Old Soup');
    expect(screen.getAllByTestId(/^table-tile-/).map((tile) => tile.textContent)).toEqual(['9Empty']);
    expect(sent).not.toContain('GET /tables');
    expect(localStorage.getItem(`pos_coupons_${R}`)).toBeNull();
    // The restaurant was fetched before the failure: its rate is the service's.
    await click(screen.getByTestId('table-tile-9'));
    await click(screen.getByTestId('menu-card'));
    expect(screen.getByText('GST (18%)')).toBeTruthy();
  });
});

describe('completion online', () => {
  it("completes the selected table's order, not the one shown before, and shows a final bill after a kitchen ticket", async () => {
    await renderPos();
    await pick('1', 'Print KOT');
    expect(screen.getByTestId('bill-document').textContent).toContain('STATUS: KOT');
    await click(within(screen.getByTestId('bill-document')).getByRole('button', { name: 'Go Back' }));
    await click(button('Complete & Print Bill'));
    expect(window.confirm).toHaveBeenCalledWith('Finalize this order and clear the table?');
    const finalBill = screen.getByTestId('bill-document');
    expect(finalBill.textContent).toContain('TABLE: 1STATUS: PAID / FINAL');
    expect(finalBill.textContent).toContain('NET AMOUNT₹115.50');
    expect(screen.getByRole('heading', { name: 'Select a Table' })).toBeTruthy();
    await click(within(finalBill).getByRole('button', { name: 'Close' }));

    await pick('2', 'Add More Order');
    await click(button('Complete & Print Bill'));
    expect(sent.filter((s) => s.endsWith('/complete-payment'))).toEqual([
      'POST /orders/o-1/complete-payment',
      'POST /orders/o-2/complete-payment',
    ]);
    expect(screen.getByTestId('bill-document').textContent).toContain('TABLE: 2STATUS: PAID / FINAL');
    expect(cartNames()).toEqual([]);
    expect(alerts).toEqual([]);
  });

  it('a declined confirmation changes nothing; a table without an order id has nothing to complete', async () => {
    tables[0] = { ...tables[0], currentOrderId: null };
    vi.mocked(window.confirm).mockReturnValue(false);
    await renderPos();
    await pick('2', 'Add More Order');
    await click(button('Complete & Print Bill'));
    expect(sent.some((s) => s.endsWith('/complete-payment'))).toBe(false);
    expect(cartNames()).toEqual(['Kulfi']);
    await openTable('1');
    await click(button('Add More Order'));
    await click(button('Complete & Print Bill'));
    expect(alerts).toEqual(['No active order to complete!']);
  });
});
