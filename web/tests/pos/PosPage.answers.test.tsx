// The order-taking screen, through the real API client, when what answers is not the service's
// answer (a captive portal's page, an empty body, another record) or nothing answers at all:
// each press takes the offline way and the screen says so in words.
import { act, cleanup, fireEvent, screen } from '@testing-library/react';
import { AxiosError, type AxiosResponse, type InternalAxiosRequestConfig } from 'axios';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { api } from '../../api';
import type { Order, SyncQueueEntry, Table } from '../../lib/types';
import { useAppStore } from '../../store/appStore';
import { connection } from '../../sync/connection';
import { browserKeptDb } from '../../sync/keptStore';
import { UNANSWERED_ORDER_TEXT, UNANSWERED_PAYMENT_TEXT } from '../../sync/orderFlow';
import { drainTasks, storedQueue } from '../keptFixture';
import { recordAlerts } from '../recordAlerts';
import { signInStaff } from '../staffSignedIn';
import { renderPos } from './renderPos';

const R = 'r-1';
const PORTAL = '<!DOCTYPE html><html><body>Sign in to the Wi-Fi</body></html>';

/** What answers a call in place of the service: a body as sent, or nothing at all. */
type Stand = { raw: string } | 'no answer';

let tables: Table[];
let standIns: Map<string, Stand>;
let alerts: string[];

const openOrder: Order = {
  id: 'o-1',
  billNumber: 101,
  tableId: 't-1',
  status: 'PENDING',
  couponCode: null,
  items: [{ id: 'i-1', menuItemId: 'm-dal', price: 80, quantity: 2, menuItem: { name: 'Dal' } }],
  discountAmount: 0,
  totalAmount: 160,
  taxAmount: 8,
  finalAmount: 168,
};

function answer(method: string, path: string, params: Record<string, unknown>): unknown {
  switch (`${method} ${path}`) {
    case `GET /restaurants/${R}`:
      return { id: R, name: 'Bistro', gstPercentage: 5 };
    case 'GET /categories':
      return [{ id: 'c-1', name: 'Mains' }];
    case 'GET /menu-items':
      return [{ id: 'm-dal', name: 'Dal', price: 80, categoryId: 'c-1', category: { id: 'c-1', name: 'Mains' } }];
    case 'GET /tables':
      return tables;
    case 'GET /coupons':
      return [{ id: 'k-1', code: 'WELCOME10', discountPercentage: 10, isActive: true }];
    case 'GET /coupons/validate':
      return { code: String(params.code), discountPercentage: 10 };
    case 'GET /orders/o-1':
      return openOrder;
  }
  throw new Error(`no stand-in answer for ${method} ${path}`);
}

beforeEach(() => {
  tables = [
    { id: 't-1', number: '1', status: 'OCCUPIED', currentOrderId: 'o-1' },
    { id: 't-3', number: '3', status: 'EMPTY', currentOrderId: null },
  ];
  standIns = new Map();
  api.defaults.adapter = async (config: InternalAxiosRequestConfig) => {
    const method = (config.method ?? 'get').toUpperCase();
    const path = config.url ?? '';
    const stand = standIns.get(`${method} ${path}`);
    if (stand === 'no answer') throw new AxiosError('Network Error', AxiosError.ERR_NETWORK, config, {});
    const raw = stand ? stand.raw : JSON.stringify(answer(method, path, (config.params ?? {}) as Record<string, unknown>));
    return { data: raw, status: 200, statusText: 'OK', headers: { 'content-type': stand ? 'text/html' : 'application/json' }, config } as AxiosResponse;
  };
  vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(true);
  // Each test starts with a service that answered last.
  connection.answered();
  alerts = recordAlerts();
  vi.spyOn(window, 'confirm').mockReturnValue(true);
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  signInStaff(R);
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const click = (element: HTMLElement) =>
  act(async () => {
    fireEvent.click(element);
    await drainTasks();
  });
const button = (name: string | RegExp) => screen.getByRole('button', { name });
const queue = (): Promise<SyncQueueEntry[]> => storedQueue(browserKeptDb());
const billText = () => screen.getByTestId('bill-document').textContent ?? '';

describe('a placement or payment answered with something that is not the order', () => {
  it.each([
    { name: "a portal's page", stand: { raw: PORTAL } },
    { name: 'an empty body', stand: { raw: '' } },
    { name: 'another record', stand: { raw: JSON.stringify({ success: true }) } },
  ])('placing, answered with $name: the bill from this terminal, queued, and told', async ({ stand }) => {
    standIns.set('POST /orders', stand);
    await renderPos();
    await click(screen.getByTestId('table-tile-3'));
    await click(screen.getByTestId('menu-card'));
    await click(button('Place Order'));
    expect(alerts).toEqual([UNANSWERED_ORDER_TEXT]);
    expect(billText()).toContain('NET AMOUNT₹84.00');
    expect(billText()).toMatch(/BILL NO: #OFF-\d{4}/);
    const queued = await queue();
    expect(queued.map((q) => [q.type, q.payload.tableId, q.payload.online])).toEqual([['CREATE_ORDER', 't-3', undefined]]);
    expect(useAppStore.getState().currentOrder.map((l) => [l.name, l.quantity])).toEqual([['Dal', 1]]);
    // Offline until the service answers the next check, which then sends the order.
    expect(connection.isOnline()).toBe(false);
  });

  it.each([
    { name: "a portal's page", stand: { raw: PORTAL } },
    { name: 'the order still open', stand: { raw: JSON.stringify(openOrder) } },
  ])('completing, answered with $name: the final bill at its amount, the payment queued, and told', async ({ stand }) => {
    standIns.set('POST /orders/o-1/complete-payment', stand);
    await renderPos();
    await click(screen.getByTestId('table-tile-1'));
    await click(button('Add More Order'));
    await click(button('Complete & Print Bill'));
    expect(alerts).toEqual([UNANSWERED_PAYMENT_TEXT]);
    expect(billText()).toContain('STATUS: PAID / FINAL');
    expect(billText()).toContain('NET AMOUNT₹168.00');
    expect((await queue()).map((q) => [q.type, q.payload.id, q.payload.billedAmount])).toEqual([['COMPLETE_PAYMENT', 'o-1', 168]]);
  });
});

describe('a coupon check that gets no answer is made against the copy', () => {
  it.each([
    { name: 'no answer', stand: 'no answer' as const, typed: 'welcome10', shown: 'Coupon WELCOME10 validated successfully offline!', applied: true },
    { name: "a portal's page", stand: { raw: PORTAL }, typed: 'welcome10', shown: 'Coupon WELCOME10 validated successfully offline!', applied: true },
    { name: 'no answer, a code the copy lacks', stand: 'no answer' as const, typed: 'nope', shown: 'Invalid coupon or offline cache empty.', applied: false },
  ])('$name: "$shown"', async ({ stand, typed, shown, applied }) => {
    await renderPos();
    standIns.set('GET /coupons/validate', stand);
    await click(screen.getByTestId('table-tile-3'));
    await click(screen.getByTestId('menu-card'));
    fireEvent.change(screen.getByPlaceholderText('ENTER COUPON CODE'), { target: { value: typed } });
    await click(button('Apply'));
    expect(screen.getByText(shown)).toBeTruthy();
    expect(screen.queryByText('Invalid coupon code.')).toBeNull();
    expect(screen.queryByText('10% Off applied') !== null).toBe(applied);
  });
});

describe("the screen's reads", () => {
  it('a table list answered with a page shows the copy, as with no answer', async () => {
    localStorage.setItem(`pos_tables_${R}`, JSON.stringify([{ id: 't-9', number: '9', status: 'EMPTY' }]));
    standIns.set('GET /tables', { raw: PORTAL });
    await renderPos();
    expect(screen.getAllByTestId(/^table-tile-/).map((tile) => tile.textContent)).toEqual(['9Empty']);
  });

  it('a menu answered with another record shows the copy', async () => {
    localStorage.setItem(`pos_menu_items_${R}`, JSON.stringify([{ id: 'm-old', name: 'Old Soup', price: 50 }]));
    standIns.set('GET /menu-items', { raw: JSON.stringify({ items: [] }) });
    await renderPos();
    expect(screen.getByTestId('menu-card').textContent).toContain('Old Soup');
  });
});
