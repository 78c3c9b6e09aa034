// The super-administrator's restaurant explorer against the real back-office: onboarding, the
// console, the support number, the month export in its golden form, a month purge, deletion,
// and the same calls refused to an administrator. The service counts days at +05:30 and the
// browser lives in the same zone.
import { execFileSync } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { appOrigin, DEMO, launchBrowser, signInAndWait, startBackoffice, waitForRoute, type Backoffice, type Credentials } from './harness';
import { answerDialogs, serviceSession, serviceTables, type ServiceSession } from './posSteps';

const ZONE_OFFSET_MINUTES = 330;
const YEAR = new Date(Date.now() + ZONE_OFFSET_MINUTES * 60_000).getUTCFullYear();
const VENUE = { name: 'Kappa & "Karimeen"', address: '4 Canal Road', email: 'owner@kappa.test', password: 'kappa-pass-1' };
const RENAMED = { name: 'Kappa House', email: 'chef@kappa.test', password: 'kappa-pass-2' };

let office: Backoffice;
let browser: Browser;
let admin: ServiceSession;

/** A local wall-clock time at +05:30 as the UTC text the service stores. */
function localTime(year: number, month: number, day: number, hour: number, minute: number): string {
  return new Date(Date.UTC(year, month - 1, day, hour, minute) - ZONE_OFFSET_MINUTES * 60_000).toISOString();
}

function sql(statement: string): void {
  execFileSync('sqlite3', ['-cmd', '.timeout 5000', office.dbPath, statement]);
}

interface Seed {
  table: string;
  items: [string, number][];
  paid: boolean;
  at: string;
}

/** Places the orders as the demo admin, in this order, and moves each to its time. */
async function place(seeds: Seed[]): Promise<string[]> {
  const tables = await serviceTables(admin);
  const items = await admin.get<{ id: string; name: string }[]>(`/menu-items?restaurantId=${admin.restaurantId}`);
  const ids: string[] = [];
  for (const seed of seeds) {
    const order = await admin.post<{ id: string }>('/orders', {
      restaurantId: admin.restaurantId,
      tableId: tables.find((t) => t.number === seed.table)!.id,
      items: seed.items.map(([name, quantity]) => ({ menuItemId: items.find((i) => i.name === name)!.id, quantity })),
      couponCode: null,
    });
    if (seed.paid) await admin.post(`/orders/${order.id}/complete-payment`, { paymentMethod: 'CASH' });
    sql(`UPDATE orders SET created_at = '${seed.at}' WHERE id = '${order.id}'`);
    ids.push(order.id);
  }
  return ids;
}

beforeAll(async () => {
  office = await startBackoffice(['--timezone-offset', '+05:30']);
  browser = await launchBrowser();
  admin = await serviceSession(office.apiBase, DEMO.admin);
  const categories = await admin.get<{ id: string; name: string }[]>(`/categories?restaurantId=${admin.restaurantId}`);
  await admin.post('/menu-items', {
    name: 'Chef\'s "Special"', price: 52.5, categoryId: categories[0].id, image: '🍲', isAvailable: true, restaurantId: admin.restaurantId,
  });
  // Bill numbers 1 to 5, in this order.
  await place([
    { table: '1', items: [['Veg Biryani', 1]], paid: true, at: localTime(YEAR, 1, 1, 0, 0) },
    { table: '2', items: [['Paneer Tikka', 2], ['Chef\'s "Special"', 1]], paid: true, at: localTime(YEAR, 1, 15, 13, 5) },
    { table: '3', items: [['Chef\'s "Special"', 1]], paid: false, at: localTime(YEAR, 1, 31, 23, 59) },
    { table: '4', items: [['Veg Biryani', 1]], paid: true, at: localTime(YEAR, 2, 1, 0, 0) },
    { table: '5', items: [['Veg Biryani', 1]], paid: true, at: localTime(YEAR - 1, 12, 31, 23, 59) },
  ]);
});

afterAll(async () => {
  await browser?.close();
  await office?.stop();
});

async function signedIn(who: Credentials): Promise<{ context: BrowserContext; page: Page; alerts: string[] }> {
  const context = await browser.newContext({ timezoneId: 'Asia/Kolkata', locale: 'en-US', acceptDownloads: true });
  const page = await context.newPage();
  const alerts = answerDialogs(page);
  await page.goto(`${appOrigin()}/`);
  await signInAndWait(page, who);
  return { context, page, alerts };
}

let network: { page: Page; alerts: string[] } | undefined;

/** The super-administrator's explorer, opened afresh (one sign-in serves every test). */
async function openExplorer(): Promise<{ page: Page; alerts: string[] }> {
  network ??= await signedIn(DEMO.superAdmin);
  const { page, alerts } = network;
  alerts.length = 0;
  await page.goto(`${appOrigin()}/#/super-admin`);
  await page.reload();
  await page.getByRole('heading', { name: 'Restaurant Explorer' }).waitFor();
  return { page, alerts };
}

async function openVenue(page: Page, name: string): Promise<void> {
  await page.getByRole('button', { name: `Open ${name}` }).click();
  await page.getByRole('heading', { name }).waitFor();
}

/** Whether the sign-in is accepted, asked of the service itself. */
async function canSignIn(who: Credentials): Promise<boolean> {
  const res = await fetch(`${office.apiBase}/auth/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(who),
  });
  return res.ok;
}

async function lastAlert(alerts: string[], count: number): Promise<string> {
  await expect.poll(() => alerts.length, { timeout: 15_000 }).toBe(count);
  return alerts[count - 1];
}

describe('restaurant explorer', () => {
  test('a venue onboarded here can sign in as its admin', async () => {
    const { page, alerts } = await openExplorer();
    await page.getByRole('button', { name: 'Onboard New Venue' }).click();
    const dialog = page.getByRole('dialog', { name: 'New Venue' });
    await dialog.getByPlaceholder('Restaurant Name').fill(VENUE.name);
    await dialog.getByPlaceholder('Full Address').fill(VENUE.address);
    await dialog.getByPlaceholder('Admin Email').fill(VENUE.email);
    await dialog.getByPlaceholder('Password').fill(VENUE.password);
    await dialog.getByRole('button', { name: 'Deploy Venue' }).click();
    expect(await lastAlert(alerts, 1)).toBe('Restaurant and Admin account created successfully!');
    await page.getByRole('button', { name: `Open ${VENUE.name}` }).waitFor();

    const owner = await signedIn({ email: VENUE.email, password: VENUE.password });
    await waitForRoute(owner.page, '/');
    expect(await owner.page.evaluate(() => JSON.parse(localStorage.getItem('pos-storage')!).state.user.role)).toBe('ADMIN');
    await owner.context.close();
  });

  test('the console renames the venue, moves its admin to a new address and resets the password', async () => {
    const { page, alerts } = await openExplorer();
    await openVenue(page, VENUE.name);
    await page.getByLabel('Restaurant Name').fill(RENAMED.name);
    await page.getByLabel('Admin Email Address').fill(RENAMED.email);
    await page.getByRole('button', { name: 'Save Venue Details' }).click();
    expect(await lastAlert(alerts, 1)).toBe('Restaurant details updated successfully.');
    await page.getByRole('heading', { name: RENAMED.name }).waitFor();
    expect(await canSignIn({ email: VENUE.email, password: VENUE.password })).toBe(false);

    const moved = await signedIn({ email: RENAMED.email, password: VENUE.password });
    await waitForRoute(moved.page, '/');
    await moved.context.close();

    await page.getByPlaceholder('New Password').fill(RENAMED.password);
    await page.getByRole('button', { name: 'Update', exact: true }).click();
    expect(await lastAlert(alerts, 2)).toBe('Admin password updated successfully.');
    expect(await page.getByPlaceholder('New Password').inputValue()).toBe('');
    expect(await canSignIn({ email: RENAMED.email, password: VENUE.password })).toBe(false);
    expect(await canSignIn({ email: RENAMED.email, password: RENAMED.password })).toBe(true);

    await page.getByRole('button', { name: 'Back to Restaurants' }).click();
    await page.getByRole('button', { name: `Open ${RENAMED.name}` }).waitFor();
  });

  test('the support number set here shows on the sign-in screen, read without a token', async () => {
    const { page, alerts } = await openExplorer();
    await page.getByRole('button', { name: 'Global Settings' }).click();
    const field = page.getByLabel('Support Contact Number');
    await expect.poll(() => field.inputValue()).toBe('+91 484 111 2222');
    await field.fill('1800 425 0099');
    await page.getByRole('button', { name: 'Save Settings' }).click();
    expect(await lastAlert(alerts, 1)).toBe('Global settings updated successfully');

    const fresh = await browser.newContext();
    const login = await fresh.newPage();
    const asked: (string | undefined)[] = [];
    login.on('request', (req) => {
      if (req.url().endsWith('/api/system-settings')) asked.push(req.headers()['authorization']);
    });
    await login.goto(`${appOrigin()}/`);
    await login.getByText('Call 1800 425 0099').waitFor();
    expect(asked.length).toBeGreaterThan(0);
    expect(asked.every((header) => header === undefined)).toBe(true);
    await fresh.close();
  });

  test('the month export of January holds its last day, in the golden form', async () => {
    const { page } = await openExplorer();
    await openVenue(page, 'Plovani Demo Bistro');
    const started = page.waitForEvent('download');
    await page.getByTitle('Download CSV for Jan').click();
    const download = await started;
    expect(download.suggestedFilename()).toBe(`Plovani Demo Bistro_sales_Jan_${YEAR}.csv`);
    const text = await readFile((await download.path())!, 'utf8');
    // Newest first, as the service lists them; February and last December stay out.
    expect(text).toBe(
      [
        '"Order ID","Date","Table","Subtotal","Tax","Final Amount","Status","Items"',
        `"3","1/31/${YEAR}, 11:59:00 PM","3","52.50","2.63","55.13","PENDING","Chef's ""Special"""`,
        `"2","1/15/${YEAR}, 1:05:00 PM","2","552.50","27.63","580.13","COMPLETED","Paneer Tikka; Chef's ""Special"""`,
        `"1","1/1/${YEAR}, 12:00:00 AM","1","100.00","5.00","105.00","COMPLETED","Veg Biryani"`,
      ].join('\n'),
    );
  });

  test('purging "Mar" takes only this year\'s March and frees its tables', async () => {
    await place([
      { table: '6', items: [['Veg Biryani', 1]], paid: true, at: localTime(YEAR, 3, 1, 0, 0) },
      { table: '7', items: [['Veg Biryani', 2]], paid: true, at: localTime(YEAR, 3, 31, 23, 59) },
      { table: '8', items: [['Masala Chai', 1]], paid: false, at: localTime(YEAR, 3, 20, 12, 0) },
      { table: '6', items: [['Veg Biryani', 1]], paid: true, at: localTime(YEAR - 1, 3, 15, 12, 0) },
      { table: '7', items: [['Veg Biryani', 1]], paid: true, at: localTime(YEAR, 4, 1, 0, 0) },
    ]);
    const orders = (start: string, end: string) =>
      admin.get<unknown[]>(`/orders?restaurantId=${admin.restaurantId}&startDate=${start}&endDate=${end}`);
    expect((await orders(`${YEAR}-03-01`, `${YEAR}-03-31`)).length).toBe(3);
    const allBefore = (await orders(`${YEAR - 1}-01-01`, `${YEAR + 1}-12-31`)).length;

    const { page, alerts } = await openExplorer();
    await openVenue(page, 'Plovani Demo Bistro');
    const march = page.getByRole('listitem').filter({ hasText: 'Mar' });
    await expect.poll(() => march.textContent()).toContain('₹315');
    await page.getByTitle('Purge order data for Mar').click();
    expect(await lastAlert(alerts, 1)).toBe('Mar order data purged successfully.');
    await expect.poll(() => march.textContent()).toContain('₹0');

    expect(await orders(`${YEAR}-03-01`, `${YEAR}-03-31`)).toEqual([]);
    expect((await orders(`${YEAR - 1}-03-01`, `${YEAR - 1}-03-31`)).length).toBe(1);
    expect((await orders(`${YEAR}-04-01`, `${YEAR}-04-01`)).length).toBe(1);
    expect((await orders(`${YEAR - 1}-01-01`, `${YEAR + 1}-12-31`)).length).toBe(allBefore - 3);
    const table8 = (await serviceTables(admin)).find((t) => t.number === '8')!;
    expect(table8).toMatchObject({ status: 'EMPTY', currentOrderId: null });
  });

  test('deleting a venue takes the venue and its users', async () => {
    const { page, alerts } = await openExplorer();
    const card = page.getByRole('button', { name: `Open ${RENAMED.name}` });
    await card.hover();
    await page.getByRole('button', { name: `Delete ${RENAMED.name}` }).click();
    expect(await lastAlert(alerts, 1)).toBe('Restaurant purged successfully.');
    await card.waitFor({ state: 'detached' });
    expect(await page.getByRole('heading', { name: 'Restaurant Explorer' }).count()).toBe(1);
    expect(await canSignIn({ email: RENAMED.email, password: RENAMED.password })).toBe(false);
    const network = await serviceSession(office.apiBase, DEMO.superAdmin);
    const left = await network.get<{ name: string }[]>('/restaurants');
    expect(left.map((r) => r.name)).toEqual(['Plovani Demo Bistro']);
    const users = await network.get<{ email: string }[]>('/users');
    expect(users.map((u) => u.email)).not.toContain(RENAMED.email);
  });

  test('an administrator is refused every network call, and nothing changes', async () => {
    const res = await fetch(`${office.apiBase}/auth/login`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(DEMO.admin),
    });
    const { access_token: token, user } = (await res.json()) as { access_token: string; user: { restaurantId: string } };
    const rid = user.restaurantId;
    const network = await serviceSession(office.apiBase, DEMO.superAdmin);
    const calls: [string, string, unknown?][] = [
      ['GET', '/restaurants'],
      ['GET', '/restaurants/analytics/global'],
      ['POST', '/restaurants', { name: 'Rogue', address: '', adminEmail: 'rogue@x.test', adminPassword: 'rogue-123', adminName: 'Owner' }],
      ['GET', `/restaurants/${rid}/explorer`],
      ['PATCH', `/restaurants/${rid}/settings`, { name: 'Taken Over', email: 'rogue@x.test' }],
      ['PUT', '/system-settings', { settings: { supportNumber: '000' } }],
      ['DELETE', `/restaurants/${rid}/monthly-data?month=Jan`],
      ['DELETE', `/restaurants/${rid}/monthly-data`],
      ['DELETE', `/restaurants/${rid}`],
    ];
    const before = await network.get<unknown[]>(`/orders?restaurantId=${rid}`);
    for (const [method, path, body] of calls) {
      const answer = await fetch(`${office.apiBase}${path}`, {
        method,
        headers: { Authorization: `Bearer ${token}`, ...(body ? { 'Content-Type': 'application/json' } : {}) },
        body: body ? JSON.stringify(body) : undefined,
      });
      expect(answer.status, `${method} ${path}`).toBe(403);
    }
    expect(await network.get<unknown[]>(`/orders?restaurantId=${rid}`)).toEqual(before);
    expect((await network.get<{ name: string }[]>('/restaurants')).map((r) => r.name)).toEqual(['Plovani Demo Bistro']);
    expect((await (await fetch(`${office.apiBase}/system-settings`)).json()).supportNumber).toBe('1800 425 0099');
    expect(await canSignIn({ email: 'rogue@x.test', password: 'rogue-123' })).toBe(false);

    // The screens themselves are out of an administrator's reach.
    const { context, page } = await signedIn(DEMO.admin);
    await page.goto(`${appOrigin()}/#/super-admin`);
    await waitForRoute(page, '/');
    await context.close();
  });
});
