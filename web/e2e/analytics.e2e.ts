// The dashboard, the analytics screen and the orders export against the real back-office,
// seeded with known paid and open orders across hours, days and categories. The service
// counts days at +05:30 and the browser lives in the same zone, with the en-IN locale.
import { execFileSync } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import type { BrowserContext, Page } from 'playwright-core';
import { beforeAll, describe, expect, test } from 'vitest';
import { appOrigin, DEMO, signInAndWait } from './harness';
import { answerDialogs, serviceSuite, serviceTables } from './posSteps';

const ZONE_OFFSET_MINUTES = 330;
const DAY_MS = 86_400_000;

const live = serviceSuite(DEMO.staff, ['--timezone-offset', '+05:30']);

interface SeedOrder {
  table: string;
  /** Local days before today. */
  daysAgo: number;
  /** Local time of day, "HH:MM". */
  at: string;
  items: [string, number][];
  paid: boolean;
  /** Worked out by hand at the demo prices and 5 % GST. */
  subtotal: number;
  tax: number;
  final: number;
  itemsCell: string;
}

const SEED: SeedOrder[] = [
  { table: '1', daysAgo: 0, at: '00:05', items: [['Paneer Tikka', 1], ['Masala Chai', 2]], paid: true,
    subtotal: 330, tax: 16.5, final: 346.5, itemsCell: '1x Paneer Tikka; 2x Masala Chai' },
  { table: '2', daysAgo: 0, at: '13:30', items: [['Butter Chicken', 2], ['Butter Naan', 2]], paid: true,
    subtotal: 740, tax: 37, final: 777, itemsCell: '2x Butter Chicken; 2x Butter Naan' },
  { table: '3', daysAgo: 0, at: '20:45', items: [['Veg Biryani', 1]], paid: false,
    subtotal: 100, tax: 5, final: 105, itemsCell: '1x Veg Biryani' },
  { table: '4', daysAgo: 1, at: '23:55', items: [['Veg Spring Roll', 1], ['Fresh Lime Soda', 1]], paid: true,
    subtotal: 240, tax: 12, final: 252, itemsCell: '1x Veg Spring Roll; 1x Fresh Lime Soda' },
  { table: '5', daysAgo: 6, at: '12:00', items: [['Butter Chicken', 1]], paid: true,
    subtotal: 320, tax: 16, final: 336, itemsCell: '1x Butter Chicken' },
  { table: '6', daysAgo: 10, at: '09:00', items: [['Veg Biryani', 5]], paid: true,
    subtotal: 500, tax: 25, final: 525, itemsCell: '5x Veg Biryani' },
  { table: '7', daysAgo: 40, at: '19:15', items: [['Paneer Tikka', 4]], paid: true,
    subtotal: 1000, tax: 50, final: 1050, itemsCell: '4x Paneer Tikka' },
];

interface Placed extends SeedOrder {
  id: string;
  billNumber: number;
  createdAt: string;
}
let placed: Placed[] = [];

/** Local today at +05:30, as a UTC midnight carrying the local date. */
function localToday(): number {
  return Math.floor((Date.now() + ZONE_OFFSET_MINUTES * 60_000) / DAY_MS) * DAY_MS;
}

function createdAtOf(order: SeedOrder): string {
  const [h, m] = order.at.split(':').map(Number);
  const local = localToday() - order.daysAgo * DAY_MS + (h * 60 + m) * 60_000;
  return new Date(local - ZONE_OFFSET_MINUTES * 60_000).toISOString();
}

/** Moves an order to its seeded time in the service's own database file. */
function moveOrder(id: string, createdAt: string): void {
  execFileSync('sqlite3', ['-cmd', '.timeout 5000', live.office.dbPath, `UPDATE orders SET created_at = '${createdAt}' WHERE id = '${id}'`]);
}

async function seed(): Promise<void> {
  const tables = await serviceTables(live.service);
  const items = await live.service.get<{ id: string; name: string }[]>(`/menu-items?restaurantId=${live.service.restaurantId}`);
  const itemId = (name: string) => items.find((i) => i.name === name)!.id;
  placed = [];
  for (const order of SEED) {
    const tableId = tables.find((t) => t.number === order.table)!.id;
    const answer = await live.service.post<{ id: string; billNumber: number }>('/orders', {
      restaurantId: live.service.restaurantId,
      tableId,
      items: order.items.map(([name, quantity]) => ({ menuItemId: itemId(name), quantity })),
      couponCode: null,
    });
    if (order.paid) await live.service.post(`/orders/${answer.id}/complete-payment`, { paymentMethod: 'CASH' });
    const createdAt = createdAtOf(order);
    moveOrder(answer.id, createdAt);
    placed.push({ ...order, id: answer.id, billNumber: answer.billNumber, createdAt });
  }
}

beforeAll(seed);

async function adminPage(): Promise<{ context: BrowserContext; page: Page; alerts: string[] }> {
  const context = await live.browser.newContext({ timezoneId: 'Asia/Kolkata', locale: 'en-IN', acceptDownloads: true });
  const page = await context.newPage();
  const alerts = answerDialogs(page);
  await page.goto(`${appOrigin()}/`);
  await signInAndWait(page, DEMO.admin);
  return { context, page, alerts };
}

const figureCard = (page: Page, label: string) =>
  page.getByTestId('figure-card').filter({ hasText: label }).locator('p').nth(1).textContent();

const overviewCard = (page: Page, label: string) =>
  page.getByTestId('overview-card').filter({ hasText: label }).locator('p').last().textContent();

async function openAnalytics(page: Page): Promise<void> {
  await page.getByRole('link', { name: 'Analytics' }).click();
  await page.getByRole('heading', { name: 'Analytics & Insights' }).waitFor();
}

/** Seeded orders whose local day falls in the current local month or year. */
function paidWithin(sameUnit: (day: Date, today: Date) => boolean): Placed[] {
  const today = new Date(localToday());
  return placed.filter((o) => o.paid && sameUnit(new Date(localToday() - o.daysAgo * DAY_MS), today));
}

/** The order the dashboard test leaves open on table 8 (not revenue, but in the export). */
let extraOrderId: string | undefined;

describe('the dashboard', () => {
  test("shows today's figures and recent orders, then its copy offline", async () => {
    const { context, page } = await adminPage();
    await page.getByText('Recent Orders').waitFor();
    // Today: 346.5 + 777 paid; the open order counts as an order but not as revenue.
    expect(await figureCard(page, "Today's Revenue")).toBe('₹1123.50');
    expect(await figureCard(page, 'Total Orders')).toBe('3');
    expect(await figureCard(page, 'Total Tables')).toBe('8');
    expect(await figureCard(page, 'Performance')).toBe('Normal');

    const today = placed.filter((o) => o.daysAgo === 0).reverse(); // newest first
    const times = await page.evaluate((isos) => isos.map((iso) => new Date(iso).toLocaleTimeString()), today.map((o) => o.createdAt));
    const rows = page.getByTestId('recent-order');
    expect(await rows.count()).toBe(3);
    for (const [i, order] of today.entries()) {
      const text = await rows.nth(i).textContent();
      expect(text).toContain(`#${order.id.slice(0, 4).toUpperCase()}`);
      expect(text).toContain(`Table ${order.table}`);
      expect(text).toContain(times[i]);
      expect(text).toContain(`₹${order.final.toFixed(2)}`);
      expect(text).toContain(order.paid ? 'COMPLETED' : 'PENDING');
    }

    // An order the copy does not know yet: offline, the copy is what shows, and no call goes out.
    const tables = await serviceTables(live.service);
    const items = await live.service.get<{ id: string; name: string }[]>(`/menu-items?restaurantId=${live.service.restaurantId}`);
    extraOrderId = (
      await live.service.post<{ id: string }>('/orders', {
        restaurantId: live.service.restaurantId,
        tableId: tables.find((t) => t.number === '8')!.id,
        items: [{ menuItemId: items.find((i) => i.name === 'Masala Chai')!.id, quantity: 1 }],
        couponCode: null,
      })
    ).id;
    await openAnalytics(page);
    await context.setOffline(true);
    const calls: string[] = [];
    page.on('request', (request) => {
      if (request.url().includes('/analytics')) calls.push(request.url());
    });
    await page.getByRole('link', { name: 'Dashboard' }).click();
    await page.getByText('Recent Orders').waitFor();
    expect(await figureCard(page, 'Total Orders')).toBe('3');
    expect(await figureCard(page, "Today's Revenue")).toBe('₹1123.50');
    expect(await rows.count()).toBe(3);
    expect(calls).toEqual([]);

    // Back online, the screen fetches again and the new order shows.
    await context.setOffline(false);
    await page.getByRole('link', { name: 'Analytics' }).click();
    await page.getByRole('link', { name: 'Dashboard' }).click();
    await expect.poll(() => figureCard(page, 'Total Orders'), { timeout: 15_000 }).toBe('4');
    expect(await figureCard(page, "Today's Revenue")).toBe('₹1123.50');
    await context.close();
  });
});

describe('the analytics screen', () => {
  test('each timeframe shows the figures worked out for the seed', async () => {
    const { context, page } = await adminPage();
    await openAnalytics(page);

    const cards = async () => ({
      revenue: await overviewCard(page, 'Total Revenue'),
      orders: await overviewCard(page, 'Total Orders'),
      customers: await overviewCard(page, 'New Customers'),
      average: await overviewCard(page, 'Avg. Order Value'),
      legend: await page.getByTestId('category-legend').allTextContents(),
    });
    const selected = () => page.getByLabel('Timeframe').evaluate((s: HTMLSelectElement) => s.selectedOptions[0].text);

    // Last 7 Days, shown first: 346.5 + 777 + 252 + 336 = 1711.5 over 4 paid orders, 427.875 each;
    // Mains 1060, Starters 430, Drinks 140 of 1630.
    expect(await selected()).toBe('Last 7 Days');
    expect(await cards()).toEqual({
      revenue: '₹1,711.5', orders: '4', customers: '0', average: '₹428',
      legend: ['Mains65%', 'Starters26%', 'Drinks9%'],
    });

    const expected: [string, Awaited<ReturnType<typeof cards>>][] = [
      // 346.5 + 777 over 2 paid orders, 561.75 each; Mains 740, Starters 250, Drinks 80 of 1070.
      ['Today', { revenue: '₹1,123.5', orders: '2', customers: '0', average: '₹562', legend: ['Mains69%', 'Starters23%', 'Drinks7%'] }],
      // The 7 days and 525 ten days ago; forty days ago stays out. 447.3 each;
      // Mains 1560, Starters 430, Drinks 140 of 2130.
      ['Last 30 Days', { revenue: '₹2,236.5', orders: '5', customers: '0', average: '₹447', legend: ['Mains73%', 'Starters20%', 'Drinks7%'] }],
    ];
    for (const [label, figures] of expected) {
      await page.getByLabel('Timeframe').selectOption({ label });
      await expect.poll(cards, { message: label, timeout: 15_000 }).toEqual(figures);
      expect(await selected()).toBe(label);
    }
    expect(await page.getByTestId('sales-chart').locator('.recharts-area-curve').count()).toBe(1);

    // Which seeded days fall in this month and this year depends on today's date.
    const grouped = (n: number) => `₹${n.toLocaleString('en-IN', { maximumFractionDigits: 3 })}`;
    for (const [label, within] of [
      ['Current Month', (d: Date, t: Date) => d.getUTCFullYear() === t.getUTCFullYear() && d.getUTCMonth() === t.getUTCMonth()],
      ['This Year', (d: Date, t: Date) => d.getUTCFullYear() === t.getUTCFullYear()],
    ] as const) {
      await page.getByLabel('Timeframe').selectOption({ label });
      const paid = paidWithin(within);
      const revenue = paid.reduce((sum, o) => sum + o.final, 0);
      await expect
        .poll(async () => ({ ...(await cards()), legend: [] }), { message: label, timeout: 15_000 })
        .toEqual({ revenue: grouped(revenue), orders: String(paid.length), customers: '0', average: `₹${Math.round(revenue / paid.length)}`, legend: [] });
    }
    await context.close();
  });

  test('Export CSV downloads every order, newest first, in the golden form', async () => {
    const { context, page, alerts } = await adminPage();
    await openAnalytics(page);
    const downloadStarted = page.waitForEvent('download');
    await page.getByRole('button', { name: 'Export CSV' }).click();
    const download = await downloadStarted;
    const utcDate = new Date().toISOString().slice(0, 10);
    expect(download.suggestedFilename()).toBe(`orders_export_${utcDate}.csv`);
    const bytes = await readFile((await download.path())!);

    // Every order the service holds: the seed and the open order the dashboard test left.
    const orders: (Placed | (SeedOrder & { billNumber: number; createdAt: string }))[] = [...placed];
    if (extraOrderId) {
      const extra = await live.service.get<{ billNumber: number; createdAt: string }>(`/orders/${extraOrderId}`);
      orders.push({
        table: '8', daysAgo: 0, at: '', items: [], paid: false, subtotal: 40, tax: 2, final: 42,
        itemsCell: '1x Masala Chai', billNumber: extra.billNumber, createdAt: extra.createdAt,
      });
    }
    const dates = await page.evaluate((isos) => isos.map((iso) => new Date(iso).toLocaleString()), orders.map((o) => o.createdAt));
    const row = (cells: (string | number)[]) => cells.map((c) => `"${c}"`).join(',');
    const newestFirst = orders
      .map((o, i) => ({ ...o, date: dates[i] }))
      .sort((a, b) => b.createdAt.localeCompare(a.createdAt) || b.billNumber - a.billNumber);
    const golden = [
      row(['Order ID', 'Date', 'Table', 'Items Ordered', 'Subtotal (Before Tax)', 'Tax Amount', 'Final Amount', 'Status']),
      ...newestFirst.map((o) =>
        row([o.billNumber, o.date, o.table, o.itemsCell, o.subtotal.toFixed(2), o.tax.toFixed(2), o.final.toFixed(2), o.paid ? 'COMPLETED' : 'PENDING']),
      ),
    ].join('\n');
    expect(bytes.toString('utf8')).toBe(golden);
    expect(bytes.equals(Buffer.from(golden, 'utf8'))).toBe(true);
    expect(alerts).toEqual([]);
    await context.close();
  });
});
