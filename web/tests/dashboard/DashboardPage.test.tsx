// The dashboard through the real API client over a stand-in service, online and offline.
import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import { AxiosError, type AxiosResponse, type InternalAxiosRequestConfig } from 'axios';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { api } from '../../api';
import DashboardPage from '../../pages/dashboard/DashboardPage';
import { useAppStore } from '../../store/appStore';
import { jsonAnswer } from '../jsonAnswer';

const R = 'r-1';
const COPY_KEY = `pos_analytics_${R}`;

let answer: unknown;
let requests: string[];
let errors: unknown[][];
let online: boolean;

beforeEach(() => {
  requests = [];
  online = true;
  api.defaults.adapter = async (config: InternalAxiosRequestConfig) => {
    requests.push(String(config.url));
    if (!online) throw new AxiosError('Network Error', 'ERR_NETWORK', config);
    return jsonAnswer(config, 200, answer);
  };
  vi.spyOn(navigator, 'onLine', 'get').mockImplementation(() => online);
  errors = [];
  vi.spyOn(console, 'error').mockImplementation((...args: unknown[]) => void errors.push(args));
  useAppStore.setState({
    user: { id: 'u-1', name: 'Asha', email: 'asha@x', role: 'ADMIN', restaurantId: R },
    currentOrder: [],
    localOrdersPath: null,
  });
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

async function renderDashboard() {
  render(<DashboardPage />);
  await act(async () => {});
}

const cardValue = (label: string) =>
  screen.getByText(label).closest('[data-testid="figure-card"]')?.querySelector('[data-testid="figure-value"]')?.textContent;

const FIGURES = {
  todayRevenue: 1234.5,
  todayOrders: 3,
  totalTables: 8,
  recentOrders: [
    { id: 'abcdef-1', tableNumber: '4', time: '2026-03-04T09:30:00.000Z', totalAmount: 262.5, status: 'COMPLETED' },
    { id: 'x9', tableNumber: '2', time: '2026-03-04T08:00:00.000Z', totalAmount: 105, status: 'PENDING' },
  ],
};

describe('DashboardPage', () => {
  it('shows the service figures, one line per recent order, and keeps them as the copy', async () => {
    answer = FIGURES;
    await renderDashboard();
    expect(requests).toEqual([`/restaurants/${R}/analytics`]);
    expect(cardValue("Today's Revenue")).toBe('₹1234.50');
    expect(cardValue('Total Orders')).toBe('3');
    expect(cardValue('Total Tables')).toBe('8');
    expect(cardValue('Performance')).toBe('Normal');
    const rows = screen.getAllByTestId('recent-order');
    expect(rows.map((r) => r.querySelector('div > div')?.textContent)).toEqual(['#ABCD', '#X9']);
    expect(rows[0].textContent).toContain('Table 4');
    expect(rows[0].textContent).toContain(new Date(FIGURES.recentOrders[0].time).toLocaleTimeString());
    expect(rows[0].textContent).toContain('₹262.50');
    expect(screen.getByText('COMPLETED').className).toContain('green');
    expect(screen.getByText('PENDING').className).toContain('blue');
    // Stored once the answer has been painted.
    await waitFor(() => expect(JSON.parse(localStorage.getItem(COPY_KEY)!)).toEqual(FIGURES));
  });

  it('offline shows its copy and makes no call', async () => {
    localStorage.setItem(COPY_KEY, JSON.stringify(FIGURES));
    online = false;
    await renderDashboard();
    expect(requests).toEqual([]);
    expect(cardValue("Today's Revenue")).toBe('₹1234.50');
    expect(screen.getAllByTestId('recent-order')).toHaveLength(2);
  });

  it('offline without a copy still tries the call, then shows the empty figures', async () => {
    online = false;
    await renderDashboard();
    expect(requests).toEqual([`/restaurants/${R}/analytics`]);
    expect(errors[0][0]).toBe('Failed to fetch analytics, loading cache...');
    expect(cardValue("Today's Revenue")).toBe('₹0.00');
    expect(cardValue('Total Orders')).toBe('0');
    expect(cardValue('Total Tables')).toBe('0');
    expect(cardValue('Performance')).toBe('Normal');
    expect(screen.getByText('No orders today yet.')).toBeTruthy();
  });

  it('never shows NaN or null for members the service left out or garbled', async () => {
    answer = { todayRevenue: null, todayOrders: 'many', recentOrders: [{ id: 7, totalAmount: 'abc' }, null] };
    await renderDashboard();
    expect(cardValue("Today's Revenue")).toBe('₹0.00');
    expect(cardValue('Total Orders')).toBe('0');
    expect(cardValue('Total Tables')).toBe('0');
    const rows = screen.getAllByTestId('recent-order');
    expect(rows).toHaveLength(1);
    expect(rows[0].textContent).toContain('#7');
    expect(rows[0].textContent).toContain('₹0.00');
    expect(document.body.textContent).not.toMatch(/NaN|null|undefined/);
  });

  it('holds only "Loading Analytics..." while the load runs', async () => {
    let release: (() => void) | undefined;
    answer = FIGURES;
    const adapter = api.defaults.adapter as (c: InternalAxiosRequestConfig) => Promise<AxiosResponse>;
    api.defaults.adapter = (config: InternalAxiosRequestConfig) =>
      new Promise<AxiosResponse>((resolve) => (release = () => resolve(adapter(config))));
    render(<DashboardPage />);
    expect(document.body.textContent).toBe('Loading Analytics...');
    await vi.waitFor(() => expect(release).toBeDefined());
    expect(document.body.textContent).toBe('Loading Analytics...');
    await act(async () => release!());
    expect(cardValue('Total Orders')).toBe('3');
  });
});
