// The analytics screen through the real API client over a stand-in service.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { AxiosError, type AxiosResponse, type InternalAxiosRequestConfig } from 'axios';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { api } from '../../api';
import AnalyticsPage from '../../pages/analytics/AnalyticsPage';
import { useAppStore } from '../../store/appStore';
import { jsonAnswer } from '../jsonAnswer';

const R = 'r-1';

let answers: Map<string, unknown>;
let requests: string[];
let errors: unknown[][];

const figures = (totalRevenue: number, avgOrderValue: number, categories: string[] = ['Mains']) => ({
  overview: { totalRevenue, totalOrders: 4, newCustomers: 0, avgOrderValue },
  salesData: [
    { name: 'Mon', total: 100 },
    { name: 'Tue', total: 0 },
  ],
  categoryData: categories.map((name, i) => ({ name, value: 10 + i })),
});

beforeAll(() => {
  // jsdom has no layout; the charts only need the observer to exist.
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  } as unknown as typeof ResizeObserver;
});

beforeEach(() => {
  requests = [];
  answers = new Map();
  api.defaults.adapter = async (config: InternalAxiosRequestConfig) => {
    const timeframe = String((config.params as { timeframe?: string }).timeframe);
    requests.push(`${config.url}?timeframe=${timeframe}`);
    const body = answers.get(timeframe);
    const response = jsonAnswer(config, body === undefined ? 500 : 200, body ?? { message: 'down' });
    if (body === undefined) throw new AxiosError('refused', 'ERR_BAD_RESPONSE', config, {}, response);
    return response;
  };
  errors = [];
  // Charts in a page without layout warn that they have no size.
  vi.spyOn(console, 'warn').mockImplementation(() => {});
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

const cardValue = (label: string) =>
  screen.getAllByTestId('overview-card').find((c) => c.textContent?.includes(label))?.lastElementChild?.textContent;

describe('AnalyticsPage', () => {
  it('opens on the last 7 days and shows the four cards', async () => {
    answers.set('7days', figures(1234567.891, 249.5));
    render(<AnalyticsPage />);
    expect(screen.getByRole('status')).toBeTruthy();
    expect(screen.queryByLabelText('Timeframe')).toBeNull();
    await act(async () => {});
    expect(requests).toEqual([`/restaurants/${R}/analytics/detailed?timeframe=7days`]);
    expect(screen.getByText('Analytics & Insights')).toBeTruthy();
    expect(screen.getByText('Deep dive into your performance metrics')).toBeTruthy();
    expect((screen.getByLabelText('Timeframe') as HTMLSelectElement).value).toBe('7days');
    expect([...screen.getByLabelText('Timeframe').querySelectorAll('option')].map((o) => o.textContent)).toEqual([
      'Today',
      'Last 7 Days',
      'Last 30 Days',
      'Current Month',
      'This Year',
    ]);
    expect(cardValue('Total Revenue')).toBe(`₹${(1234567.891).toLocaleString(undefined, { maximumFractionDigits: 3 })}`);
    expect(cardValue('Total Orders')).toBe('4');
    expect(cardValue('New Customers')).toBe('0');
    expect(cardValue('Avg. Order Value')).toBe('₹250');
    // The answer holds no earlier period, so no card claims a change against one.
    for (const card of screen.getAllByTestId('overview-card')) expect(card.textContent).not.toContain('%');
  });

  it('a period without sales says so in place of an empty donut', async () => {
    answers.set('7days', figures(0, 0, []));
    render(<AnalyticsPage />);
    await act(async () => {});
    expect(screen.getByText('No sales in this period.')).toBeTruthy();
    expect(screen.queryAllByTestId('category-legend')).toEqual([]);
  });

  it('the sixth category takes the first colour again', async () => {
    answers.set('7days', figures(10, 1, ['A', 'B', 'C', 'D', 'E', 'F']));
    render(<AnalyticsPage />);
    await act(async () => {});
    const dots = screen
      .getAllByTestId('category-legend')
      .map((row) => (row.querySelector('span span') as HTMLElement).style.backgroundColor);
    expect(dots).toEqual([
      'rgb(226, 55, 68)',
      'rgb(28, 28, 28)',
      'rgb(37, 125, 62)',
      'rgb(255, 167, 0)',
      'rgb(79, 70, 229)',
      'rgb(226, 55, 68)',
    ]);
    expect(screen.getAllByTestId('category-legend').map((row) => row.textContent)).toEqual([
      'A10%',
      'B11%',
      'C12%',
      'D13%',
      'E14%',
      'F15%',
    ]);
  });

  it('a failed load under a new timeframe keeps the data shown before', async () => {
    answers.set('7days', figures(500, 125));
    render(<AnalyticsPage />);
    await act(async () => {});
    fireEvent.change(screen.getByLabelText('Timeframe'), { target: { value: '30days' } });
    await act(async () => {});
    expect(requests.at(-1)).toBe(`/restaurants/${R}/analytics/detailed?timeframe=30days`);
    expect(errors[0][0]).toBe('Failed to fetch analytics');
    expect((screen.getByLabelText('Timeframe') as HTMLSelectElement).value).toBe('30days');
    expect(cardValue('Avg. Order Value')).toBe('₹125');
  });

  it('shows zeros, never NaN or null, for an answer with members missing', async () => {
    answers.set('7days', { overview: { totalRevenue: null, avgOrderValue: 'x' }, salesData: null });
    render(<AnalyticsPage />);
    await act(async () => {});
    expect(cardValue('Total Revenue')).toBe('₹0');
    expect(cardValue('Total Orders')).toBe('0');
    expect(cardValue('Avg. Order Value')).toBe('₹0');
    expect(document.body.textContent).not.toMatch(/NaN|null|undefined/);
  });

  it('a later load shows only the spinner, then the new answer in place of the old one', async () => {
    answers.set('7days', figures(500, 125));
    render(<AnalyticsPage />);
    await act(async () => {});
    let release: (() => void) | undefined;
    const adapter = api.defaults.adapter as (c: InternalAxiosRequestConfig) => Promise<AxiosResponse>;
    api.defaults.adapter = (config: InternalAxiosRequestConfig) =>
      new Promise<AxiosResponse>((resolve) => (release = () => resolve(adapter(config))));
    answers.set('year', figures(900, 300));
    fireEvent.change(screen.getByLabelText('Timeframe'), { target: { value: 'year' } });
    await vi.waitFor(() => expect(release).toBeDefined());
    expect(screen.getByRole('status')).toBeTruthy();
    expect(screen.queryByRole('combobox', { name: 'Timeframe' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Export CSV' })).toBeNull();
    expect(screen.queryByRole('heading', { name: 'Sales Performance' })).toBeNull();
    await act(async () => release!());
    expect(screen.queryByRole('status')).toBeNull();
    expect((screen.getByRole('combobox', { name: 'Timeframe' }) as HTMLSelectElement).value).toBe('year');
    expect(screen.getByRole('button', { name: 'Export CSV' })).toBeTruthy();
    expect(cardValue('Avg. Order Value')).toBe('₹300');
  });

  it('keeps the spinner until a first load succeeds', async () => {
    render(<AnalyticsPage />);
    await act(async () => {});
    expect(screen.getByRole('status')).toBeTruthy();
    expect(screen.queryByText('Export CSV')).toBeNull();
  });
  it('an answer for the user signed in before does not replace the newer one', async () => {
    let releaseFirst: (() => void) | undefined;
    const adapter = api.defaults.adapter as (c: InternalAxiosRequestConfig) => Promise<AxiosResponse>;
    api.defaults.adapter = (config: InternalAxiosRequestConfig) => {
      if (config.url?.includes('/r-1/')) {
        return new Promise<AxiosResponse>((resolve) => (releaseFirst = () => resolve(adapter(config))));
      }
      return adapter(config);
    };
    answers.set('7days', figures(500, 125));
    render(<AnalyticsPage />);
    await vi.waitFor(() => expect(releaseFirst).toBeDefined());
    const other = { overview: { totalRevenue: 9, totalOrders: 1, newCustomers: 0, avgOrderValue: 9 }, salesData: [], categoryData: [] };
    answers.set('7days', other);
    await act(async () => {
      useAppStore.setState({ user: { id: 'u-2', name: 'Ravi', email: 'ravi@x', role: 'ADMIN', restaurantId: 'r-2' } });
    });
    await vi.waitFor(() => expect(cardValue('Avg. Order Value')).toBe('₹9'));
    answers.set('7days', figures(500, 125));
    await act(async () => releaseFirst!());
    expect(cardValue('Avg. Order Value')).toBe('₹9');
  });
});

describe('the export while it reads a long history', () => {
  it('shows how many orders it has read until the last page is in, then nothing', async () => {
    answers.set('7days', figures(10, 1));
    let lastPage: (answer: AxiosResponse) => void = () => {};
    const pages: string[] = [];
    const analytics = api.defaults.adapter;
    api.defaults.adapter = async (config: InternalAxiosRequestConfig) => {
      if (config.url !== '/orders') return (analytics as (c: InternalAxiosRequestConfig) => Promise<AxiosResponse>)(config);
      const cursor = (config.params as { cursor?: string }).cursor;
      pages.push(cursor ?? 'first');
      if (!cursor) return jsonAnswer(config, 200, { orders: [{ id: 'o-1', billNumber: 1, items: [] }], next: 'c-1', total: 4500 });
      return new Promise<AxiosResponse>((resolve) => (lastPage = resolve)).then(() =>
        jsonAnswer(config, 200, { orders: [{ id: 'o-2', billNumber: 2, items: [] }], next: null }));
    };
    URL.createObjectURL = vi.fn(() => 'blob:x');
    URL.revokeObjectURL = vi.fn();
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => {});
    render(<AnalyticsPage />);
    await act(async () => {});
    fireEvent.click(screen.getByRole('button', { name: 'Export CSV' }));
    await act(async () => {});
    expect(pages).toEqual(['first', 'c-1']);
    expect(screen.getByRole('status').textContent).toBe('Reading orders… 1 of 4,500');
    await act(async () => lastPage({} as AxiosResponse));
    expect(click).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('status')).toBeNull();
  });
});
