// The terminal keeps what it took: the back-office killed (the network stays up), rights that
// differ between the user who queued a change and the one who sends it, a storage that is
// full, and the table picker leaving the header in reach.
import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { DEMO, openApp, signInAndWait, startBackoffice } from './harness';
import {
  addItem,
  answerDialogs,
  bill,
  completeFromCart,
  openPos,
  pickTable,
  placeFor,
  queueLength,
  readKept,
  serviceOrders,
  serviceSession,
  serviceSuite,
  serviceTable,
} from './posSteps';

const live = serviceSuite();

/** Kills the running back-office with SIGKILL, keeping its database. */
async function killBackoffice(): Promise<void> {
  const child = live.office.process;
  const gone = new Promise<void>((resolve) => child.once('exit', () => resolve()));
  process.kill(child.pid!, 'SIGKILL');
  await gone;
}

const ordersOf = async (tableNumber: string) => {
  const table = await serviceTable(live.service, tableNumber);
  return (await serviceOrders(live.service)).filter((o) => o.tableId === table.id);
};

describe('the back-office killed while the network stays up', () => {
  test('orders are taken, billed and paid offline, then sent once when it returns', async () => {
    const page = await openPos(live.browser);
    const alerts = answerDialogs(page);
    await page.getByTestId('table-tile-8').waitFor();
    await killBackoffice();

    // The first call without an answer turns the terminal offline; the placement is kept.
    const firstBill = await placeFor(page, '4', ['Butter Chicken', 'Butter Naan']);
    expect(firstBill).not.toBe('');
    await page.getByText('Offline Mode').waitFor();
    await completeFromCart(page, '4');
    await bill(page).getByRole('button', { name: 'Close' }).click();
    await placeFor(page, '5', ['Masala Chai']);
    expect((await readKept<Array<{ type: string }>>(page, 'queue')).map((e) => e.type)).toEqual([
      'CREATE_ORDER',
      'COMPLETE_PAYMENT',
      'CREATE_ORDER',
    ]);

    const first = live.office;
    const again = await startBackoffice([], first.dbPath);
    // The first one removes the database folder at the end; this one only has to stop.
    live.office = { ...again, stop: async () => (await again.stop(), await first.stop()) };
    // The terminal's next check gets an answer: online again, and the queue goes by itself.
    await expect.poll(() => queueLength(page), { timeout: 30_000 }).toBe(0);
    await page.getByText('Online', { exact: true }).waitFor();

    const session = await serviceSession(live.office.apiBase);
    Object.assign(live.service, session);
    expect((await ordersOf('4')).map((o) => [o.status, Number(o.finalAmount) > 0])).toEqual([['COMPLETED', true]]);
    expect((await ordersOf('5')).map((o) => o.status)).toEqual(['PENDING']);
    expect(await readKept(page, 'dropped')).toEqual([]);
    // Only the placement that went online first and got no answer is told so; the rest were offline.
    expect(alerts).toEqual(['The service did not answer: the order is kept on this terminal and will be sent when the connection returns.']);
    await page.context().close();
  });
});

/** Opens the order screen's table picker from its table button. */
async function openPicker(page: Page): Promise<void> {
  const close = bill(page).getByRole('button', { name: /^(Close|Go Back)$/ });
  if (await close.count()) await close.first().click();
  await page.getByRole('button', { name: /^(Table .* \(Change\)|Select Table \(Choose\))$/ }).click();
  await page.getByRole('heading', { name: 'Select a Table' }).waitFor();
}

/** Is the element the topmost one at its own centre (seen, not covered by anything)? */
async function onTop(locator: ReturnType<Page['getByRole']>): Promise<boolean> {
  return locator.evaluate((element) => {
    const box = element.getBoundingClientRect();
    const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    return top !== null && element.contains(top);
  });
}

async function signOut(page: Page): Promise<void> {
  const picker = page.getByRole('heading', { name: 'Select a Table' });
  if (await picker.isVisible()) await page.getByRole('button', { name: 'Close' }).click();
  await page.getByRole('button', { name: 'Logout Account' }).click();
  await page.getByLabel('Email Address').waitFor();
}

describe('a change queued by an administrator, sent while staff is signed in', () => {
  test('waits in "not sent" for an administrator; staff stays signed in and its orders are sent; the picker leaves the header usable', async () => {
    const page = await openApp(live.browser);
    const alerts = answerDialogs(page);
    await signInAndWait(page, DEMO.admin);
    await page.getByRole('link', { name: 'Coupons' }).click();
    await page.getByText('Loading your coupons...').waitFor({ state: 'detached' });
    await page.context().setOffline(true);
    await page.getByText('Offline Mode').waitFor();
    await page.getByRole('button', { name: 'Create New Coupon' }).click();
    const dialog = page.getByRole('dialog', { name: 'Create Discount Coupon' });
    await dialog.getByLabel('Coupon Code').fill('STAFFDAY');
    await dialog.getByLabel('Discount Percentage').fill('15');
    await dialog.getByRole('button', { name: 'Create', exact: true }).click();
    await expect.poll(() => queueLength(page)).toBe(1);
    await signOut(page);

    await page.context().setOffline(false);
    await signInAndWait(page, DEMO.staff);
    await page.getByRole('heading', { name: 'Select a Table' }).waitFor();
    await page.getByTestId('table-tile-6').waitFor();
    await page.context().setOffline(true);
    await page.getByText('Offline Mode').waitFor();
    await placeFor(page, '6', ['Veg Biryani']);
    await openPicker(page);
    await placeFor(page, '7', ['Masala Chai']);
    await expect.poll(() => queueLength(page)).toBe(3);

    await page.context().setOffline(false);
    await expect.poll(() => queueLength(page), { timeout: 20_000 }).toBe(0);
    expect((await ordersOf('6')).map((o) => o.status)).toEqual(['PENDING']);
    expect((await ordersOf('7')).map((o) => o.status)).toEqual(['PENDING']);
    const dropped = await readKept<Array<{ entry: { type: string }; status: number; message: string }>>(page, 'dropped');
    expect(dropped.map((d) => [d.entry.type, d.status, d.message])).toEqual([
      ['CREATE_COUPON', 403, 'An administrator must sign in and send this change again.'],
    ]);

    // Still signed in, on the order screen, its table picker open: the header is in reach.
    await openPicker(page);
    expect(page.url()).toMatch(/#\/pos$/);
    expect(await onTop(page.getByText('Online', { exact: true }))).toBe(true);
    await page.getByRole('button', { name: '1 not sent' }).click();
    await page.getByRole('dialog', { name: 'Changes not sent' }).getByText('An administrator must sign in and send this change again.').waitFor();
    expect(alerts).toEqual([]);
    await page.context().close();
  });

  test('the sync button stays in reach over the picker while entries wait', async () => {
    const page = await openPos(live.browser);
    await page.getByTestId('table-tile-8').waitFor();
    await page.context().setOffline(true);
    await page.getByText('Offline Mode').waitFor();
    await placeFor(page, '8', ['Masala Chai']);
    await openPicker(page);
    await page.getByText('Offline Mode').click({ trial: true });
    // Offline the button is greyed and cannot be pressed; it must still be in view, not covered.
    expect(await onTop(page.getByRole('button', { name: 'Sync (1 pending)' }))).toBe(true);
    await page.context().setOffline(false);
    await expect.poll(() => queueLength(page), { timeout: 20_000 }).toBe(0);
    await page.context().close();
  });
});

describe('a storage filled to the brink', () => {
  test('each change is kept whole or refused with the message, never half', async () => {
    const page = await openPos(live.browser);
    const alerts = answerDialogs(page);
    await page.getByTestId('table-tile-3').waitFor();
    await page.context().setOffline(true);
    await page.getByText('Offline Mode').waitFor();
    // Fill local storage until it refuses, leaving less than a tables copy needs.
    await page.evaluate(() => {
      let size = 1 << 20;
      let n = 0;
      while (size >= 16) {
        try {
          localStorage.setItem(`filler_${n}`, 'x'.repeat(size));
          n += 1;
        } catch {
          size >>= 1;
        }
      }
    });
    await pickTable(page, '3');
    await addItem(page, 'Masala Chai');
    await page.getByRole('button', { name: 'Place Order' }).click();
    await expect.poll(() => alerts).toEqual(['This change was not saved: the terminal could not store it.']);
    expect(await bill(page).count()).toBe(0);
    expect(await queueLength(page)).toBe(0);
    expect(await readKept(page, 'orders')).toEqual([]);

    // Room again: the same change is kept whole.
    await page.evaluate(() => {
      for (const key of Object.keys(localStorage)) if (key.startsWith('filler_')) localStorage.removeItem(key);
    });
    await page.getByRole('button', { name: 'Place Order' }).click();
    await bill(page).waitFor();
    expect(await queueLength(page)).toBe(1);
    expect(await readKept<unknown[]>(page, 'orders')).toHaveLength(1);
    await page.context().close();
  });
});
