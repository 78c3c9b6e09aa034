// Every screen and dialog at the widths of real terminals, filled with the longest texts the
// service accepts: controls reachable, dialogs on the window, text inside its cards.
// PLOVANI_SCREENSHOTS=<folder> also saves each screen at 1024 and 1400 px wide (900 high), named by width, for looking at.
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { beforeAll, expect, test } from 'vitest';
import { appOrigin, DEMO, signInAndWait, type Credentials } from './harness';
import { layoutFaults } from './layoutChecks';
import { serviceSession, serviceSuite, serviceTables, type ServiceSession } from './posSteps';

const HEIGHT = 900;
const VENUES = 50;
const ITEMS = 2000;
const pad = (text: string, length: number) => text.repeat(Math.ceil(length / text.length)).slice(0, length);
const LONG = {
  venue: pad('Plovani Harbour Road Tandoor and Grill House ', 119) + 'X',
  item: pad('Slow Cooked Malabar Prawn Curry with Coconut ', 199) + 'X',
  coupon: pad('FESTIVESEASONWEEKEND', 40),
  table: pad('Rooftop-Garden-Terrace-', 32),
  price: 1234567,
};

const live = serviceSuite(DEMO.admin);
let superAdmin: ServiceSession;

beforeAll(async () => {
  const admin = live.service;
  superAdmin = await serviceSession(live.office.apiBase, DEMO.superAdmin);
  for (let i = 1; i < VENUES; i += 1) {
    await superAdmin.post('/restaurants', {
      name: i === VENUES - 1 ? LONG.venue : `Venue ${String(i).padStart(2, '0')} ${i % 3 === 0 ? '🍕 Pizzeria' : 'Kitchen'}`,
      address: `${i} Canal Road`,
      adminEmail: `owner${i}@venues.test`,
      adminPassword: 'venue-pass-1',
      adminName: 'Owner',
    });
  }
  for (const number of ['Terrace-A1', 'Patio 3', LONG.table]) {
    await admin.post('/tables', { number, capacity: 4, restaurantId: admin.restaurantId });
  }
  await admin.post('/coupons', { code: LONG.coupon, discountPercentage: 15, restaurantId: admin.restaurantId });
  await admin.post('/coupons', { code: 'SAVE10', discountPercentage: 10, restaurantId: admin.restaurantId });
  const items = Array.from({ length: ITEMS }, (_, i) => ({
    name: i === 0 ? LONG.item : `Dish ${i}`,
    price: i === 0 ? LONG.price : 100 + i,
    category: i % 2 ? 'Mains' : 'A Very Long Category Name For Seasonal Specials',
    image: '🍛',
    description: '',
    isAvailable: true,
  }));
  for (let i = 0; i < items.length; i += 500) {
    await admin.post('/menu-items/bulk', { items: items.slice(i, i + 500), restaurantId: admin.restaurantId });
  }
  // Seven-digit revenue today: one paid order of the dearest dish.
  const menu = await admin.get<{ id: string; name: string }[]>(`/menu-items?restaurantId=${admin.restaurantId}`);
  const table = (await serviceTables(admin)).find((t) => t.number === 'Patio 3')!;
  const order = await admin.post<{ id: string }>('/orders', {
    restaurantId: admin.restaurantId,
    tableId: table.id,
    items: [{ menuItemId: menu.find((m) => m.name === LONG.item)!.id, quantity: 1 }],
    couponCode: null,
  });
  await admin.post(`/orders/${order.id}/complete-payment`, { paymentMethod: 'CASH' });
}, 300_000);

async function open(browser: Browser, width: number, who: Credentials): Promise<Page> {
  const context = await browser.newContext({ viewport: { width, height: HEIGHT } });
  const page = await context.newPage();
  page.on('dialog', (dialog) => void dialog.dismiss());
  await page.goto(`${appOrigin()}/`);
  await signInAndWait(page, who);
  return page;
}

/** Checks what the page shows now and files the faults under `where`. */
function checker(page: Page, width: number) {
  const found: string[] = [];
  return {
    found,
    async check(where: string) {
      // No entry animation in between: what is checked is what stays on screen.
      await page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running' || a.effect?.getTiming().iterations === Infinity));
      const started = Date.now();
      for (const fault of await layoutFaults(page)) found.push(`${width}px ${where}: ${fault}`);
      if (process.env.PLOVANI_SCREENSHOTS) console.log(`${width}px ${where}: checked in ${Date.now() - started} ms`);
      const folder = process.env.PLOVANI_SCREENSHOTS;
      if (folder && width !== 1920) {
        await mkdir(folder, { recursive: true });
        await page.screenshot({ path: path.join(folder, `${width}-${where.replace(/[^a-z0-9]+/gi, '-')}.png`) });
      }
    },
  };
}

async function go(page: Page, hash: string) {
  await page.evaluate((h) => (window.location.hash = h), hash);
}

/** Changes the service refused, as the runner keeps them: long enough that the list scrolls. */
async function keepRefusedChanges(page: Page) {
  const menu = await live.service.get<{ id: string; name: string }[]>(`/menu-items?restaurantId=${live.service.restaurantId}`);
  const dearest = menu.find((m) => m.name === LONG.item)!.id;
  const table = (await serviceTables(live.service)).find((t) => t.number === LONG.table)!.id;
  const refused = Array.from({ length: 24 }, (_, i) => {
    const entry = (type: string, payload: Record<string, unknown>) => ({ id: `refused-${i}`, type, payload, timestamp: '2026-01-01T10:00:00.000Z' });
    const kinds = [
      {
        entry: entry('CREATE_ORDER', {
          id: `order-${i}`, restaurantId: live.service.restaurantId, tableId: table, couponCode: null, couponPercentage: null, gstRate: 5,
          items: [{ menuItemId: dearest, quantity: 7, price: LONG.price }, { menuItemId: dearest, quantity: 1, price: 1.5 }],
        }),
        status: 409,
        message: `Table ${LONG.table} is already occupied`,
      },
      {
        entry: entry('COMPLETE_PAYMENT', { id: `order-${i}`, paymentMethod: 'CASH', billedAmount: 9074067.45, billedItems: [] }),
        status: 409,
        message: 'This order now comes to ₹90740674.50, not the ₹9074067.45 billed',
      },
      { entry: entry('UPDATE_MENU_ITEM', { id: dearest, name: LONG.item, price: LONG.price }), status: 400, message: LONG.item },
    ];
    return { ...kinds[i % kinds.length], droppedAt: '2026-01-01T10:05:00.000Z' };
  });
  await page.evaluate(async (list) => {
    const db = await new Promise<IDBDatabase>((resolve, reject) => {
      const opening = indexedDB.open('plovani-offline');
      opening.onsuccess = () => resolve(opening.result);
      opening.onerror = () => reject(opening.error);
    });
    await new Promise<void>((resolve, reject) => {
      const tx = db.transaction('kv', 'readwrite');
      tx.objectStore('kv').put(list, 'dropped');
      tx.oncomplete = () => resolve();
      tx.onerror = () => reject(tx.error);
    });
    db.close();
    window.dispatchEvent(new Event('offline-order-queued'));
  }, refused);
  return refused.length;
}

/** Opens the "not sent" list from the header, checks it and leaves it by its own Close button. */
async function checkNotSent(page: Page, count: number, where: string, check: (where: string) => Promise<void>) {
  await page.getByRole('button', { name: `${count} not sent` }).click();
  const list = page.getByRole('dialog', { name: 'Changes not sent' });
  await expect.poll(() => list.getByRole('row').count()).toBe(count + 1);
  await expect.poll(() => list.getByText('₹', { exact: false }).count()).toBeGreaterThan(0);
  await check(`${where}, not sent`);
  await list.getByRole('button', { name: 'Close', exact: true }).click();
  await list.waitFor({ state: 'detached' });
}

const WIDTHS = [1024, 1400, 1920];

test.each(WIDTHS)('the administrator screens at %i px', async (width) => {
  const page = await open(live.browser, width, DEMO.admin);
  const { found, check } = checker(page, width);

  await page.getByText('Recent Orders').waitFor();
  await page.getByText(/₹12\d{5}\.\d\d/).first().waitFor();
  await check('dashboard');
  const refused = await keepRefusedChanges(page);
  await checkNotSent(page, refused, 'dashboard', check);
  await go(page, '#/pos');
  await page.getByTestId(`table-tile-${LONG.table}`).waitFor();
  await checkNotSent(page, refused, 'order screen', check);

  await go(page, '#/tables');
  await page.getByTestId(`floor-table-${LONG.table}`).waitFor();
  await check('floor');
  // The hover-only delete controls: each must be its own where it shows.
  for (const card of await page.locator('[data-testid^="floor-table-"]').all()) {
    await card.hover();
    const remove = card.getByRole('button', { name: /^Delete table/ });
    if ((await remove.count()) === 0) continue;
    const free = await remove.evaluate((el) => {
      const r = el.getBoundingClientRect();
      const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      return hit !== null && el.contains(hit);
    });
    if (!free) found.push(`${width}px floor: ${await remove.getAttribute('aria-label')} is covered`);
  }
  await page.getByRole('button', { name: 'Add Table' }).click();
  await check('floor, new table');
  await page.getByRole('dialog', { name: 'New Table' }).getByRole('button', { name: 'Close' }).click();

  await go(page, '#/menu');
  const dishes = (await live.service.get<unknown[]>(`/menu-items?restaurantId=${live.service.restaurantId}`)).length;
  await expect.poll(() => page.getByTestId('menu-row').count(), { timeout: 60_000 }).toBe(dishes);
  await check('menu');
  // The longest name alone, so its row is surely among the cells checked.
  await page.getByPlaceholder('Search items...').fill(LONG.item.slice(0, 60));
  await expect.poll(() => page.getByTestId('menu-row').count()).toBe(1);
  await check('menu, the longest dish');
  await page.getByPlaceholder('Search items...').fill('');
  await page.getByRole('button', { name: 'Add Item' }).click();
  await check('menu, add item');
  await page.getByRole('dialog', { name: 'Add Item' }).getByRole('button', { name: 'Close' }).click();
  await page.getByRole('button', { name: 'Add Category' }).click();
  await check('menu, new category');
  await page.getByRole('dialog', { name: 'New Category' }).getByRole('button', { name: 'Close' }).click();
  await page.getByRole('button', { name: 'Import CSV' }).click();
  await check('menu, import');
  const csv = ['Item Name,Category,Price,Emoji,Description,Available', ...Array.from({ length: 6 }, () => `${LONG.item},Mains,${LONG.price},🍛,${LONG.item},true`)];
  await page.getByTestId('csv-file-input').setInputFiles({ name: 'long.csv', mimeType: 'text/csv', buffer: Buffer.from(csv.join('\n')) });
  await page.getByRole('button', { name: /Import Catalog \(6 Items\)/ }).waitFor();
  await check('menu, import mapping');
  await page.getByRole('dialog', { name: 'Import Menu from CSV' }).getByRole('button', { name: 'Close' }).click();

  await go(page, '#/coupons');
  await page.getByText(LONG.coupon).waitFor();
  await check('coupons');
  await page.getByRole('button', { name: 'Create New Coupon' }).click();
  await check('coupons, create');

  await go(page, '#/analytics');
  await page.getByTestId('overview-card').first().waitFor();
  await check('analytics');

  await go(page, '#/settings');
  await page.getByText('Control Center').waitFor();
  await check('settings');
  await page.getByRole('tab', { name: 'Staff Management' }).click();
  await page.getByTestId('staff-row').first().waitFor();
  await check('settings, staff');

  await page.context().close();
  expect(found).toEqual([]);
}, 600_000);

test.each(WIDTHS)('the super-administrator screens at %i px', async (width) => {
  const page = await open(live.browser, width, DEMO.superAdmin);
  const { found, check } = checker(page, width);

  await page.getByRole('region', { name: 'Top Performers' }).getByRole('listitem').first().waitFor();
  await check('network dashboard');

  await go(page, '#/super-admin');
  const last = page.getByRole('button', { name: `Open ${LONG.venue}` });
  await page.getByRole('button', { name: /^Open Venue 01/ }).waitFor();
  await check('explorer');
  for (const [button, dialog] of [
    ['Onboard New Venue', 'New Venue'],
    ['Global Settings', 'Global Settings'],
    ['OTA Updates', 'Desktop Host OTA Updates'],
  ]) {
    await page.getByRole('button', { name: button, exact: true }).click();
    await page.getByRole('dialog', { name: dialog }).waitFor();
    await check(`explorer, ${dialog}`);
    await page.getByRole('dialog', { name: dialog }).getByRole('button', { name: 'Close' }).click();
  }
  // A venue opened from the bottom of the list starts at the top of its detail.
  await page.locator('main').evaluate((main) => main.scrollTo(0, main.scrollHeight));
  await last.scrollIntoViewIfNeeded();
  await last.click();
  const back = page.getByRole('button', { name: 'Back to Restaurants' });
  await back.waitFor();
  const top = await back.evaluate((el) => el.getBoundingClientRect().top);
  expect(top).toBeGreaterThanOrEqual(0);
  expect(top).toBeLessThan(HEIGHT / 2);
  await check('explorer, venue detail');

  await go(page, '#/settings');
  await page.getByRole('heading', { name: 'Account Security' }).waitFor();
  await check('settings, super-administrator');

  await page.context().close();
  expect(found).toEqual([]);
}, 600_000);

