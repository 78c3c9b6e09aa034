// The restaurant explorer over a stand-in service: list, search, venue detail, console,
// exports and purges, with the web view's alert and confirmation replaced.
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ExplorerAnalytics, GlobalAnalytics } from '../../api/records';
import type { Restaurant } from '../../lib/types';
import RestaurantExplorerPage from '../../pages/explorer/RestaurantExplorerPage';
import { installStandIn, type StandIn } from './standInService';

const deliveries = vi.hoisted(() => [] as { content: string; name: string }[]);
vi.mock('../../lib/csvDelivery', () => ({
  deliverCsv: async (content: string, name: string) => {
    deliveries.push({ content, name });
    return 'saved';
  },
}));

let service: StandIn;
let alerts: string[];
let confirmAnswer: boolean;
let restaurants: Restaurant[];
let global: GlobalAnalytics;

const explorer = (marchTotal: number): ExplorerAnalytics => ({
  calendarData: [
    { day: '1', revenue: 1500, orders: 2 },
    { day: '2', revenue: 0, orders: 0 },
  ],
  yearlyData: ['Jan', 'Feb', 'Mar'].map((name) => ({ name, total: name === 'Mar' ? marchTotal : 100 })),
  stats: { totalRevenue: 4321 },
});

beforeEach(() => {
  deliveries.length = 0;
  restaurants = [
    { id: 'r-1', name: 'Spice Route', address: 'MG Road', users: [{ id: 'u-1', name: 'Owner', email: 'asha@spice.in', role: 'ADMIN' }] },
    { id: 'r-2', name: 'harbour grill', address: '', users: [{ id: 'u-2', name: 'Owner', email: 'ravi@harbour.in', role: 'ADMIN' }] },
    { id: 'r-3', name: 'Tea Room', address: 'Fort', users: [] },
  ];
  global = {
    overview: { totalRevenue: 1000, totalOrders: 7 },
    restaurantBreakdown: [{ id: 'r-1', name: 'Spice Route', totalRevenue: 1000, orderCount: 7 }],
  };
  service = installStandIn();
  service.routes.set('GET /restaurants', () => restaurants);
  service.routes.set('GET /restaurants/analytics/global', () => global);
  service.routes.set('GET /system-settings', () => ({ supportNumber: '1800-000' }));
  service.routes.set('GET /restaurants/r-1/explorer', () => explorer(5000));
  service.routes.set('GET /restaurants/r-3/explorer', () => explorer(0));
  service.routes.set('DELETE /restaurants/r-1/monthly-data', () => ({}));
  service.routes.set('DELETE /restaurants/r-1', () => ({}));
  service.routes.set('PATCH /restaurants/r-1/settings', () => ({}));
  service.routes.set('POST /restaurants', () => ({}));
  service.routes.set('GET /orders', () => []);
  alerts = [];
  confirmAnswer = true;
  vi.spyOn(window, 'alert').mockImplementation((text) => void alerts.push(String(text)));
  vi.spyOn(window, 'confirm').mockImplementation(() => confirmAnswer);
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

async function settle() {
  await act(async () => {});
}

async function openExplorer() {
  render(<RestaurantExplorerPage />);
  await settle();
}

async function openVenue(name: string) {
  fireEvent.click(screen.getByRole('button', { name: `Open ${name}` }));
  await settle();
  await screen.findByRole('button', { name: 'Back to Restaurants' });
}

function cardNames() {
  return screen.queryAllByRole('button', { name: /^Open / }).map((b) => b.getAttribute('aria-label')!.slice(5));
}

describe('list view', () => {
  it('shows the figures and one card per restaurant', async () => {
    await openExplorer();
    expect(screen.getByText('Avg. Outlet Rev').nextSibling!.textContent).toBe('₹333');
    const grill = screen.getByRole('button', { name: 'Open harbour grill' });
    expect(within(grill).getByText('Global HQ')).toBeTruthy();
    expect(within(grill).getByText('Monthly Yield').nextSibling!.textContent).toBe('₹0');
    expect(within(grill).getByText('Orders').nextSibling!.textContent).toBe('0');
    expect(within(screen.getByRole('button', { name: 'Open Spice Route' })).getByText('Orders').nextSibling!.textContent).toBe('7');
  });

  it('a long list shows its first batch, then the rest as the end of the grid comes into view', async () => {
    const seen: IntersectionObserverCallback[] = [];
    vi.stubGlobal(
      'IntersectionObserver',
      class {
        constructor(callback: IntersectionObserverCallback) {
          seen.push(callback);
        }
        observe() {}
        disconnect() {}
      },
    );
    restaurants = Array.from({ length: 40 }, (_, i) => ({ id: `n-${i}`, name: `Venue ${i}`, address: 'Kochi', users: [] }));
    await openExplorer();
    expect(cardNames()).toHaveLength(36);
    await act(async () => seen.at(-1)!([{ isIntersecting: true } as IntersectionObserverEntry], {} as IntersectionObserver));
    expect(cardNames()).toEqual(restaurants.map((r) => r.name));
    expect(screen.getByText('Active Venues').nextSibling!.textContent).toBe('40');
  });

  it('with nothing loaded shows zeros and no cards', async () => {
    service.refusals.set('GET /restaurants/analytics/global', 500);
    await openExplorer();
    expect(screen.getByText('Global GMV').nextSibling!.textContent).toBe('₹0');
    expect(screen.getByText('Avg. Outlet Rev').nextSibling!.textContent).toBe('₹0');
    expect(screen.getByText('No venues matching your query')).toBeTruthy();
  });

  it.each<[string, string[]]>([
    ['HARBOUR', ['harbour grill']],
    ['asha@', ['Spice Route']],
    ['fort', ['Tea Room']],
    ['Spice ', ['Spice Route']],
    ['Route ', []],
  ])('search %j', async (text, expected) => {
    await openExplorer();
    fireEvent.change(screen.getByPlaceholderText('Search by venue name, location or manager email...'), { target: { value: text } });
    expect(cardNames()).toEqual(expected);
    if (expected.length === 0) expect(screen.getByText('No venues matching your query')).toBeTruthy();
  });

  it('onboarding always sends adminName "Owner" and reloads the list', async () => {
    await openExplorer();
    fireEvent.click(screen.getByRole('button', { name: 'Onboard New Venue' }));
    const dialog = screen.getByRole('dialog', { name: 'New Venue' });
    fireEvent.change(within(dialog).getByPlaceholderText('Restaurant Name'), { target: { value: 'Dosa Hut' } });
    fireEvent.change(within(dialog).getByPlaceholderText('Admin Email'), { target: { value: 'o@dosa.in' } });
    fireEvent.change(within(dialog).getByPlaceholderText('Password'), { target: { value: 'secret1' } });
    fireEvent.submit(within(dialog).getByRole('button', { name: 'Deploy Venue' }));
    await settle();
    expect(service.sent.find((s) => s.call === 'POST /restaurants')!.body).toEqual({
      name: 'Dosa Hut',
      address: '',
      adminEmail: 'o@dosa.in',
      adminPassword: 'secret1',
      adminName: 'Owner',
    });
    expect(alerts).toEqual(['Restaurant and Admin account created successfully!']);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(service.calls('GET /restaurants')).toBe(2);
  });

  it.each<[string, string, string, string]>([
    ['a name without a-z or 0-9', 'मसाला घर', 'o@masala.in', 'The restaurant name needs at least one letter a-z or digit 0-9, since staff logins are made from them.'],
    ['a name on another restaurant\'s letters', 'SPICE-ROUTE!', 'o@dosa.in', "Another restaurant's name or staff logins already use this name's letters and digits, which would give both the same staff logins; choose a different name."],
    ['a name on a renamed restaurant\'s staff logins', 'Chai Wala', 'o@dosa.in', "Another restaurant's name or staff logins already use this name's letters and digits, which would give both the same staff logins; choose a different name."],
    ['an admin e-mail in the staff-login domain', 'Spice Route Two', 'bob.spiceroutetwo@Plovani.Staff', 'Addresses ending in @plovani.staff are kept for staff logins; use another address for the admin.'],
  ])('onboarding refuses %s before sending and says why', async (_, name, email, message) => {
    // Renamed from Chai Wala: its staff keep that name's logins.
    restaurants.push({ id: 'r-4', name: 'Corner Cafe', address: '', users: [{ id: 'u-4', name: 'Mira', email: 'mira.chaiwala@plovani.staff', role: 'STAFF' }] });
    await openExplorer();
    fireEvent.click(screen.getByRole('button', { name: 'Onboard New Venue' }));
    const dialog = screen.getByRole('dialog', { name: 'New Venue' });
    fireEvent.change(within(dialog).getByPlaceholderText('Restaurant Name'), { target: { value: name } });
    fireEvent.change(within(dialog).getByPlaceholderText('Admin Email'), { target: { value: email } });
    fireEvent.change(within(dialog).getByPlaceholderText('Password'), { target: { value: 'secret1' } });
    fireEvent.submit(within(dialog).getByRole('button', { name: 'Deploy Venue' }));
    await settle();
    expect(alerts).toEqual([message]);
    expect(service.calls('POST /restaurants')).toBe(0);
    expect(screen.getByRole('dialog', { name: 'New Venue' })).toBeTruthy();
  });

  it('"Save Update Config" stores and sends nothing', async () => {
    await openExplorer();
    const before = service.sent.length;
    fireEvent.click(screen.getByRole('button', { name: 'OTA Updates' }));
    fireEvent.click(screen.getByRole('button', { name: 'Save Update Config' }));
    expect(alerts).toHaveLength(1);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(service.sent.length).toBe(before);
  });
});

describe('venue detail', () => {
  it('deleting the open venue returns to the list', async () => {
    await openExplorer();
    await openVenue('Spice Route');
    fireEvent.click(screen.getByRole('button', { name: 'Delete Venue' }));
    await settle();
    expect(service.calls('DELETE /restaurants/r-1')).toBe(1);
    expect(alerts).toEqual(['Restaurant purged successfully.']);
    expect(screen.getByText('Restaurant Explorer')).toBeTruthy();
  });

  it('console checks stop before any call', async () => {
    await openExplorer();
    await openVenue('Tea Room');
    const before = service.sent.length;
    fireEvent.change(screen.getByLabelText('Restaurant Name'), { target: { value: '   ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save Venue Details' }));
    fireEvent.change(screen.getByPlaceholderText('New Password'), { target: { value: 'secret1' } });
    fireEvent.click(screen.getByRole('button', { name: 'Update' }));
    await settle();
    expect(alerts).toEqual(['Restaurant name cannot be empty.', 'No admin user found for this restaurant.']);
    expect(service.sent.length).toBe(before);
  });

  it('saving the venue details sends name and e-mail as typed and shows them at once', async () => {
    await openExplorer();
    await openVenue('Spice Route');
    fireEvent.change(screen.getByLabelText('Restaurant Name'), { target: { value: 'Spice Route II ' } });
    fireEvent.change(screen.getByLabelText('Admin Email Address'), { target: { value: 'new@spice.in' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save Venue Details' }));
    await settle();
    expect(service.sent.find((s) => s.call === 'PATCH /restaurants/r-1/settings')!.body).toEqual({
      name: 'Spice Route II ',
      email: 'new@spice.in',
    });
    expect(alerts).toEqual(['Restaurant details updated successfully.']);
    expect(screen.getByRole('heading', { name: 'Spice Route II' })).toBeTruthy();
  });

  it('a save answered after another venue was opened leaves that venue its own name', async () => {
    let answer = () => {};
    service.routes.set('PATCH /restaurants/r-1/settings', () => new Promise<object>((resolve) => (answer = () => resolve({}))));
    await openExplorer();
    await openVenue('Spice Route');
    fireEvent.change(screen.getByLabelText('Restaurant Name'), { target: { value: 'Spice Route II' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save Venue Details' }));
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'Back to Restaurants' }));
    await openVenue('Tea Room');
    await act(async () => answer());
    await settle();
    expect(alerts).toEqual(['Restaurant details updated successfully.']);
    expect(screen.getByRole('heading', { name: 'Tea Room' })).toBeTruthy();
    expect((screen.getByLabelText('Restaurant Name') as HTMLInputElement).value).toBe('Tea Room');
  });

  it('the ledger shows each month against the month before, and the accounts the venue has', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2026, 2, 20));
    await openExplorer();
    await openVenue('Spice Route');
    const changes = screen.getAllByTitle('Change from the month before').map((b) => b.textContent);
    // Jan 100, Feb 100, Mar 5000: Jan has no month before it.
    expect(changes).toEqual(['0%', '+4900%']);
    const totalYield = screen.getByRole('region', { name: 'Total Yield' });
    expect(totalYield.textContent).toContain('User Accounts1');
    expect(document.body.textContent).not.toMatch(/Success Rate|99\.4%|\+12%/);
  });

  it('calendar cells are tinted by revenue', async () => {
    await openExplorer();
    await openVenue('Spice Route');
    const [paid, empty] = screen.getAllByTestId('calendar-cell');
    expect(paid.style.backgroundColor).toBe('rgba(226, 55, 68, 0.02)');
    expect(empty.style.backgroundColor).toBe('');
  });
});

describe('purges', () => {
  async function purgeMarch() {
    await openExplorer();
    await openVenue('Spice Route');
    fireEvent.click(screen.getByTitle('Purge order data for Mar'));
    await settle();
  }

  it('a purge whose reload fails is still reported as done, and the detail keeps its figures', async () => {
    service.routes.set('GET /restaurants/r-1/explorer', () => {
      service.refusals.set('GET /restaurants/r-1/explorer', 500); // the reload after the purge fails
      return explorer(5000);
    });
    await purgeMarch();
    expect(service.sent.find((s) => s.call === 'DELETE /restaurants/r-1/monthly-data')!.params).toEqual({ month: 'Mar' });
    expect(alerts).toEqual(['Mar order data purged successfully.']);
    expect(screen.getByText('₹5,000')).toBeTruthy();
  });

  it('a purge replaces the figures shown with the reloaded ones', async () => {
    let purged = false;
    service.routes.set('DELETE /restaurants/r-1/monthly-data', () => void (purged = true));
    service.routes.set('GET /restaurants/r-1/explorer', () => explorer(purged ? 0 : 5000));
    await purgeMarch();
    expect(alerts).toEqual(['Mar order data purged successfully.']);
    expect(screen.queryByText('₹5,000')).toBeNull();
  });

  it('a refused purge says so', async () => {
    service.refusals.set('DELETE /restaurants/r-1/monthly-data', 500);
    await purgeMarch();
    expect(alerts).toEqual(['Failed to purge order data for Mar.']);
    expect(service.calls('GET /restaurants/r-1/explorer')).toBe(1);
  });

  it('declining either confirmation makes no call', async () => {
    confirmAnswer = false;
    await purgeMarch();
    fireEvent.click(screen.getByRole('button', { name: 'Purge Monthly Orders' }));
    await settle();
    expect(service.calls('DELETE /restaurants/r-1/monthly-data')).toBe(0);
    expect(vi.mocked(window.confirm).mock.calls.map((c) => c[0])).toEqual([
      'Are you absolutely sure? This will delete all order and transaction data for Mar permanently.',
      'Are you absolutely sure? This will delete all order and transaction data for this restaurant for the current month.',
    ]);
  });

  it('the current month purge sends no month', async () => {
    await openExplorer();
    await openVenue('Spice Route');
    fireEvent.click(screen.getByRole('button', { name: 'Purge Monthly Orders' }));
    await settle();
    expect(service.sent.find((s) => s.call === 'DELETE /restaurants/r-1/monthly-data')!.params).toEqual({});
    expect(alerts).toEqual(['Monthly data purged successfully.']);
  });
});

describe('exports', () => {
  it('a month export asks for that month of this year and saves it under the month name', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2028-06-15T12:00:00'));
    service.routes.set('GET /orders', () => [{ id: 'o-1', billNumber: 3, status: 'COMPLETED', finalAmount: 50, items: [] }]);
    await openExplorer();
    await openVenue('Spice Route');
    fireEvent.click(screen.getByTitle('Download CSV for Feb'));
    await settle();
    expect(service.sent.find((s) => s.call === 'GET /orders')!.params).toEqual({
      restaurantId: 'r-1',
      startDate: '2028-02-01',
      endDate: '2028-02-29',
      limit: 2000,
    });
    expect(deliveries.map((d) => d.name)).toEqual(['Spice Route_sales_Feb_2028.csv']);
    expect(deliveries[0].content.split('\n')[1]).toBe('"3","","N/A","0.00","0.00","50.00","COMPLETED",""');
    expect(alerts).toEqual(['CSV Exported successfully!']);
  });

  it('an empty month names the month and year and writes no file', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2027-01-10T12:00:00'));
    await openExplorer();
    await openVenue('Spice Route');
    fireEvent.click(screen.getByTitle('Download CSV for Mar'));
    await settle();
    expect(alerts).toEqual(['No orders found for Mar 2027.']);
    expect(deliveries).toEqual([]);
  });

  it('a range export over several pages shows its progress, then saves every page\'s rows in order', async () => {
    let lastPage: () => void = () => {};
    service.routes.set('GET /orders', (params) =>
      params.cursor === undefined
        ? { orders: [{ id: 'o-2', billNumber: 2, status: 'COMPLETED', finalAmount: 20, items: [] }], next: 'c-1', total: 4500 }
        : new Promise((resolve) => {
            lastPage = () => resolve({ orders: [{ id: 'o-1', billNumber: 1, status: 'PENDING', finalAmount: 10, items: [] }], next: null });
          }));
    await openExplorer();
    await openVenue('Spice Route');
    fireEvent.click(screen.getByRole('button', { name: 'Generate CSV' }));
    await settle();
    expect(service.sent.filter((s) => s.call === 'GET /orders').map((s) => s.params.cursor)).toEqual([undefined, 'c-1']);
    expect(screen.getByText('Reading orders… 1 of 4,500')).toBeTruthy();
    lastPage();
    await settle();
    expect(screen.queryByText(/Reading orders/)).toBeNull();
    expect(deliveries[0].content.split('\n').map((row) => row.split(',')[0])).toEqual(['"Order ID"', '"2"', '"1"']);
  });

  it('a range export of an empty period says so and can run again', async () => {
    await openExplorer();
    await openVenue('Spice Route');
    const generate = screen.getByRole('button', { name: 'Generate CSV' }) as HTMLButtonElement;
    fireEvent.change(screen.getByLabelText('Analysis Start'), { target: { value: '2026-03-01' } });
    fireEvent.change(screen.getByLabelText('Analysis End'), { target: { value: '2026-03-31' } });
    fireEvent.click(generate);
    expect(generate.disabled).toBe(true);
    await settle();
    expect(alerts).toEqual(['No orders found for the selected period.']);
    expect(generate.disabled).toBe(false);
    service.refusals.set('GET /orders', 500);
    fireEvent.click(generate);
    await settle();
    expect(alerts[1]).toBe('Failed to export data');
    expect(service.sent.filter((s) => s.call === 'GET /orders').map((s) => s.params)).toEqual([
      { restaurantId: 'r-1', startDate: '2026-03-01', endDate: '2026-03-31', limit: 2000 },
      { restaurantId: 'r-1', startDate: '2026-03-01', endDate: '2026-03-31', limit: 2000 },
    ]);
  });
});
