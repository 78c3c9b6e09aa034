// The terminal's own storage on the order road, in Chromium against the real back-office: a
// profile whose database cannot be opened, a roll-back to the version that kept its queue in
// local storage followed by a second upgrade, and Chromium killed right after an offline bill.
import { spawn } from 'node:child_process';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { chromium, type Browser, type Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { appOrigin, CHROMIUM_ARGS, DEMO, signInAndWait, startBackoffice } from './harness';
import {
  addItem,
  answerDialogs,
  bill,
  billRow,
  cartLineCount,
  itemCounts,
  pickTable,
  queueLength,
  serviceOrders,
  serviceSuite,
  serviceTable,
  type ServiceOrder,
} from './posSteps';

const live = serviceSuite();

const NOT_KEPT = 'This change was not saved: the terminal could not store it.';

const ordersOf = async (tableNumber: string): Promise<ServiceOrder[]> => {
  const table = await serviceTable(live.service, tableNumber);
  return (await serviceOrders(live.service)).filter((o) => o.tableId === table.id);
};

const netAmount = async (page: Page) => (await billRow(page, 'NET AMOUNT')).replace('NET AMOUNT', '');
const money = (value: number | string) => `₹${Number(value).toFixed(2)}`;

/** Opens the order screen signed in as staff, in a context whose every IndexedDB open fails. */
async function openWithoutDatabase(): Promise<Page> {
  const context = await live.browser.newContext();
  await context.addInitScript(() => {
    IDBFactory.prototype.open = function refuse() {
      const req = new EventTarget() as IDBOpenDBRequest;
      Object.defineProperty(req, 'error', { value: new DOMException('The profile database is locked', 'UnknownError') });
      setTimeout(() => {
        const event = new Event('error');
        req.dispatchEvent(event);
        req.onerror?.call(req, event);
      });
      return req;
    };
  });
  const page = await context.newPage();
  await page.goto(`${appOrigin()}/`);
  await signInAndWait(page, DEMO.staff);
  await page.getByRole('heading', { name: 'Select a Table' }).waitFor();
  return page;
}

async function reopenTable(page: Page, table: string): Promise<void> {
  const close = bill(page).getByRole('button', { name: /^(Close|Go Back)$/ });
  if (await close.count()) await close.first().click();
  await page.getByRole('button', { name: /^(Table .* \(Change\)|Select Table \(Choose\))$/ }).click();
  await pickTable(page, table);
  await page.getByRole('button', { name: 'Add More Order' }).click();
}

describe('a profile whose database cannot be opened', () => {
  test('placing, updating and completing online go through; a change offline is refused in words', async () => {
    const page = await openWithoutDatabase();
    const alerts = answerDialogs(page);
    const pageErrors: string[] = [];
    page.on('pageerror', (error) => pageErrors.push(error.message));

    await page.getByTestId('table-tile-2').waitFor();
    await pickTable(page, '2');
    await addItem(page, 'Butter Chicken');
    await page.getByRole('button', { name: 'Place Order' }).click();
    await bill(page).waitFor();

    // The cart loader fills the table's order from the service, and the update goes through.
    await reopenTable(page, '2');
    await expect.poll(() => cartLineCount(page)).toBe(1);
    await addItem(page, 'Butter Naan', 2);
    await page.getByRole('button', { name: 'Update Order' }).click();
    await bill(page).getByText('STATUS: DRAFT / INVOICE').waitFor();

    await reopenTable(page, '2');
    await expect.poll(() => cartLineCount(page)).toBe(2);
    await page.getByRole('button', { name: 'Complete & Print Bill' }).click();
    await bill(page).getByText('STATUS: PAID / FINAL').waitFor();
    const paidAmount = await netAmount(page);
    const [paid] = await ordersOf('2');
    expect([paid.status, itemCounts(paid), money(paid.finalAmount)]).toEqual(['COMPLETED', { 'Butter Chicken': 1, 'Butter Naan': 2 }, paidAmount]);

    // Offline the change has nowhere to be kept: the user is told, no bill is shown.
    await bill(page).getByRole('button', { name: 'Close' }).click();
    await page.context().setOffline(true);
    await page.getByText('Offline Mode').waitFor();
    await pickTable(page, '3');
    await addItem(page, 'Masala Chai');
    await page.getByRole('button', { name: 'Place Order' }).click();
    await expect.poll(() => alerts).toEqual([NOT_KEPT]);
    expect(await bill(page).count()).toBe(0);
    expect(await page.getByRole('button', { name: 'Place Order' }).isEnabled()).toBe(true);
    await page.context().setOffline(false);
    expect(await ordersOf('3')).toEqual([]);
    expect(pageErrors).toEqual([]);
    await page.context().close();
  });
});

interface MenuItemRecord {
  id: string;
  name: string;
  price: number | string;
}

describe('a roll-back to the version that kept its queue in local storage, then a second upgrade', () => {
  test('what that version queued meanwhile is taken over once, counted, and sent', async () => {
    const context = await live.browser.newContext();
    const page = await context.newPage();
    const alerts = answerDialogs(page);
    await page.goto(`${appOrigin()}/`);
    await signInAndWait(page, DEMO.staff);
    await page.getByRole('heading', { name: 'Select a Table' }).waitFor();
    // This version has made its database.
    expect(await queueLength(page)).toBe(0);

    // The older version, run on this profile, queued an order on table 6 and an order on
    // table 7 that it also took payment for.
    const restaurantId = live.service.restaurantId;
    const items = await live.service.get<MenuItemRecord[]>(`/menu-items?restaurantId=${restaurantId}`);
    const item = (name: string) => items.find((i) => i.name === name)!;
    const [six, seven] = [await serviceTable(live.service, '6'), await serviceTable(live.service, '7')];
    const order = (id: string, tableId: string, name: string, quantity: number) => ({
      id,
      restaurantId,
      tableId,
      items: [{ menuItemId: item(name).id, quantity, price: item(name).price }],
      couponCode: null,
    });
    const at = new Date().toISOString();
    const queue = [
      { id: 'old-e1', type: 'CREATE_ORDER', payload: order('6f0a3d52-0000-4000-8000-000000000006', six.id, 'Veg Biryani', 2), timestamp: at },
      { id: 'old-e2', type: 'CREATE_ORDER', payload: order('6f0a3d52-0000-4000-8000-000000000007', seven.id, 'Masala Chai', 3), timestamp: at },
      { id: 'old-e3', type: 'COMPLETE_PAYMENT', payload: { id: '6f0a3d52-0000-4000-8000-000000000007', paymentMethod: 'CASH' }, timestamp: at },
    ];
    const records = queue.slice(0, 2).map((entry) => ({ ...entry.payload, status: entry.id === 'old-e2' ? 'COMPLETED' : 'PENDING', tableName: '' }));
    await page.evaluate(
      ([q, o]) => {
        localStorage.setItem('offline_sync_queue', q);
        localStorage.setItem('offline_orders_queue', o);
      },
      [JSON.stringify(queue), JSON.stringify(records)],
    );

    // The upgraded version starts: the entries are counted and wait for the sync button.
    await page.reload();
    await page.getByRole('button', { name: 'Sync (3 pending)' }).waitFor();
    expect(await page.evaluate(() => [localStorage.getItem('offline_sync_queue'), localStorage.getItem('offline_orders_queue')])).toEqual([null, null]);
    // It bounces while entries wait: a pointer aimed at it may land beside it, so the press is
    // given to the button itself.
    await page.getByRole('button', { name: 'Sync (3 pending)' }).dispatchEvent('click');
    await expect.poll(() => queueLength(page), { timeout: 20_000 }).toBe(0);

    const [onSix] = await ordersOf('6');
    const [onSeven] = await ordersOf('7');
    expect([onSix?.status, itemCounts(onSix)]).toEqual(['PENDING', { 'Veg Biryani': 2 }]);
    expect([onSeven?.status, itemCounts(onSeven)]).toEqual(['COMPLETED', { 'Masala Chai': 3 }]);
    // Started again: nothing is taken or sent a second time.
    await page.reload();
    await page.getByRole('heading', { name: 'Select a Table' }).waitFor();
    expect(await queueLength(page)).toBe(0);
    expect((await ordersOf('6')).length + (await ordersOf('7')).length).toBe(2);
    expect(alerts).toEqual([]);
    await context.close();
  });
});

/** Chromium on a profile of its own, started here so it can be killed outright. */
interface OwnChromium {
  browser: Browser;
  /** The process group Chromium leads: SIGKILL to it is a kill -9 of the whole browser. */
  pid: number;
  exited: Promise<void>;
}

async function startChromium(profile: string): Promise<OwnChromium> {
  const portFile = path.join(profile, 'DevToolsActivePort');
  // A killed Chromium leaves its port behind.
  await rm(portFile, { force: true });
  const child = spawn('/usr/bin/chromium', [...CHROMIUM_ARGS, `--user-data-dir=${profile}`, '--remote-debugging-port=0', 'about:blank'], {
    detached: true,
    stdio: 'ignore',
  });
  const exited = new Promise<void>((resolve) => child.once('exit', () => resolve()));
  const port = async () => (await readFile(portFile, 'utf8').catch(() => '')).split('\n')[0];
  await expect.poll(port, { timeout: 30_000 }).toMatch(/^\d+$/);
  const browser = await chromium.connectOverCDP(`http://127.0.0.1:${await port()}`);
  return { browser, pid: child.pid!, exited };
}

/** Closes Chromium as a person would, so its storage is written out. */
async function closeChromium(own: OwnChromium): Promise<void> {
  const session = await own.browser.newBrowserCDPSession();
  await session.send('Browser.close').catch(() => undefined);
  await own.exited;
}

async function openOn(own: OwnChromium): Promise<Page> {
  const page = await own.browser.contexts()[0].newPage();
  await page.goto(`${appOrigin()}/`);
  return page;
}

describe('Chromium killed right after an offline bill appeared', () => {
  test('on the next start the table shows occupied with its cart, and the order is sent once', async () => {
    const profile = await mkdtemp(path.join(tmpdir(), 'plovani-e2e-profile-'));
    let own: OwnChromium | null = null;
    try {
      // A terminal in use: signed in, its copies written out by a clean close.
      own = await startChromium(profile);
      const first = await openOn(own);
      await signInAndWait(first, DEMO.staff);
      await first.getByTestId('table-tile-4').waitFor();
      const tablesKey = `pos_tables_${live.service.restaurantId}`;
      await expect.poll(() => first.evaluate((key) => localStorage.getItem(key) !== null, tablesKey)).toBe(true);
      await closeChromium(own);

      own = await startChromium(profile);
      const billing = await openOn(own);
      answerDialogs(billing);
      await billing.getByTestId('table-tile-4').waitFor();
      const gone = new Promise<void>((resolve) => live.office.process.once('exit', () => resolve()));
      process.kill(live.office.process.pid!, 'SIGKILL');
      await gone;
      await pickTable(billing, '4');
      await addItem(billing, 'Paneer Tikka');
      await billing.getByRole('button', { name: 'Place Order' }).click();
      await bill(billing).waitFor();
      const billed = await netAmount(billing);
      process.kill(-own.pid, 'SIGKILL');
      await own.exited;

      // Started again, the service still away: the floor is what the queue says.
      own = await startChromium(profile);
      const after = await openOn(own);
      const alerts = answerDialogs(after);
      await after.getByRole('button', { name: 'Sync (1 pending)' }).waitFor({ timeout: 30_000 });
      await after.getByTestId('table-tile-4').waitFor();
      expect(await after.getByTestId('table-tile-4').textContent()).toContain('Occupied');
      await pickTable(after, '4');
      await after.getByRole('button', { name: 'Add More Order' }).click();
      await expect.poll(() => after.getByTestId('cart-line').allTextContents()).toEqual([expect.stringContaining('Paneer Tikka')]);

      const previous = live.office;
      const again = await startBackoffice([], previous.dbPath);
      live.office = { ...again, stop: async () => (await again.stop(), await previous.stop()) };
      await expect.poll(() => queueLength(after), { timeout: 30_000 }).toBe(0);
      const onFour = await ordersOf('4');
      expect(onFour.map((o) => [o.status, itemCounts(o), money(o.finalAmount)])).toEqual([['PENDING', { 'Paneer Tikka': 1 }, billed]]);
      expect(alerts).toEqual([]);
      await closeChromium(own);
      own = null;
    } finally {
      if (own) {
        process.kill(-own.pid, 'SIGKILL');
        await own.exited;
      }
      await rm(profile, { recursive: true, force: true });
    }
  }, 180_000);
});
