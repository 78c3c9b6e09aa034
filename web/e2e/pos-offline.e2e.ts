import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { addTableOnFloor, copiedTableId, openFloor } from './floorSteps';
import {
  answerDialogs,
  completeFromCart,
  openPos,
  placeFor,
  queueLength,
  readKept,
  reenterPos,
  serviceOrders,
  serviceSuite,
  serviceTable,
  serviceTables,
} from './posSteps';

const live = serviceSuite();

/** An order screen whose copies were loaded online, then cut off. */
async function offlinePos(): Promise<{ page: Page; alerts: string[] }> {
  const page = await openPos(live.browser);
  const alerts = answerDialogs(page);
  await page.getByTestId('table-tile-8').waitFor();
  await page.context().setOffline(true);
  await page.getByText('Offline Mode').waitFor();
  return { page, alerts };
}

/** Adds a table on the floor screen (offline, so it gets a new id of its own) and returns that id. */
async function addTableThroughFloor(page: Page, number: string): Promise<string> {
  await openFloor(page);
  await addTableOnFloor(page, number);
  return copiedTableId(page, number);
}

const ordersOnTable = async (tableId: string) =>
  (await serviceOrders(live.service)).filter((o) => o.tableId === tableId || o.table?.number === tableId);

describe('the road of one order offline', () => {
  test('orders placed and completed offline reach the service in order once the connection returns', async () => {
    const { page, alerts } = await offlinePos();
    const firstBill = await placeFor(page, '4', ['Butter Chicken', 'Butter Naan']);
    expect(firstBill).toMatch(/^OFF-\d{4}$/);

    const offlineTableId = await addTableThroughFloor(page, '9');
    await reenterPos(page);
    await placeFor(page, '9', ['Veg Biryani']);
    await completeFromCart(page, '4');

    const sync = page.getByRole('button', { name: 'Sync (4 pending)' });
    await sync.waitFor();
    expect(await sync.isDisabled()).toBe(true);
    const queued = (await readKept<Array<{ type: string }>>(page, 'queue'))!.map((e) => e.type);
    expect(queued).toEqual(['CREATE_ORDER', 'CREATE_TABLE', 'CREATE_ORDER', 'COMPLETE_PAYMENT']);
    const records = (await readKept<Array<{ id: string; tableId: string; status: string }>>(page, 'orders'))!;
    const completedRecord = records.find((r) => r.status === 'COMPLETED')!;
    const pendingRecord = records.find((r) => r.status === 'PENDING')!;
    expect(pendingRecord.tableId).toBe(offlineTableId);

    await page.context().setOffline(false);
    await page.getByText('Online', { exact: true }).waitFor();
    await expect.poll(() => queueLength(page), { timeout: 15_000 }).toBe(0);
    await expect.poll(() => page.getByRole('button', { name: /^Sync \(/ }).count()).toBe(0);
    // The screen loads again after the run and shows the service's tables.
    await page.getByTestId('bill-document').getByRole('button', { name: 'Close' }).click();
    await expect.poll(() => page.getByTestId('table-tile-9').textContent()).toBe('9Occupied');
    await expect.poll(() => page.getByTestId('table-tile-4').textContent()).toBe('4Empty');

    const four = await serviceTable(live.service, '4');
    const nine = await serviceTable(live.service, '9');
    expect(nine.id).not.toBe(offlineTableId);
    expect(four.status).toBe('EMPTY');
    expect(nine.status).toBe('OCCUPIED');
    const onFour = await ordersOnTable(four.id);
    const onNine = await ordersOnTable(nine.id);
    expect(onFour.map((o) => o.status)).toEqual(['COMPLETED']);
    expect(onNine.map((o) => o.status)).toEqual(['PENDING']);
    expect(nine.currentOrderId).toBe(onNine[0].id);
    expect((await serviceTables(live.service)).filter((t) => t.id === offlineTableId)).toEqual([]);

    // The paid record is gone; the unpaid one stays until its payment is sent.
    const left = (await readKept<Array<{ id: string }>>(page, 'orders'))!.map((r) => r.id);
    expect(left).not.toContain(completedRecord.id);
    expect(left).toContain(pendingRecord.id);
    expect(alerts).toEqual([]);
    await page.context().close();
  });

  test('a replayed order whose answer is lost is not created twice', async () => {
    const { page } = await offlinePos();
    await placeFor(page, '5', ['Masala Chai', 'Fresh Lime Soda']);
    let lost = 0;
    await page.route(/\/api\/sync\/batch$/, async (route) => {
      if (lost === 0) {
        lost++;
        await route.fetch(); // the service commits the order the batch carries...
        await route.abort('connectionreset'); // ...but the page never hears of it
      } else {
        await route.continue();
      }
    });
    await page.context().setOffline(false);
    await expect.poll(() => lost).toBe(1);
    // No answer counts as offline; the service's next answer to the terminal's check brings it
    // back online, and that runs the queue again by itself.
    await expect.poll(() => queueLength(page), { timeout: 20_000 }).toBe(0);
    await page.getByText('Online', { exact: true }).waitFor();

    const five = await serviceTable(live.service, '5');
    const orders = await ordersOnTable(five.id);
    expect(orders).toHaveLength(1);
    expect(five.currentOrderId).toBe(orders[0].id);
    await page.context().close();
  });

  test('a page reloaded in the middle of a queue loses nothing and keeps its id map', async () => {
    const { page } = await offlinePos();
    const offlineTableId = await addTableThroughFloor(page, '10');
    await reenterPos(page);
    await placeFor(page, '10', ['Paneer Tikka']);
    await completeFromCart(page, '10');
    expect(await queueLength(page)).toBe(3);

    // The first batch is taken up to its first call (the table), as when the service stops
    // after a failure; the next one gets no answer, so the run ends with the order queued.
    let refused = 0;
    let batches = 0;
    await page.route(/\/api\/sync\/batch$/, async (route) => {
      batches++;
      if (batches === 1) {
        const { calls } = route.request().postDataJSON() as { calls: unknown[] };
        await route.fulfill({ response: await route.fetch({ postData: JSON.stringify({ calls: calls.slice(0, 1) }) }) });
      } else if (refused === 0) {
        refused++;
        await route.abort('connectionreset');
      } else {
        await route.continue();
      }
    });
    await page.context().setOffline(false);
    await expect.poll(() => refused).toBe(1);
    await expect.poll(() => queueLength(page)).toBe(2);
    const ten = await serviceTable(live.service, '10');
    expect(await readKept(page, 'idMap')).toEqual([[offlineTableId, ten.id]]);

    await page.reload();
    await page.getByRole('button', { name: 'Logout Account' }).waitFor();
    await page.getByRole('heading', { name: 'Select a Table' }).waitFor();
    await page.getByRole('button', { name: 'Close' }).click();
    expect(await queueLength(page)).toBe(2);
    expect(await readKept(page, 'idMap')).toEqual([[offlineTableId, ten.id]]);
    await page.getByRole('button', { name: 'Sync (2 pending)' }).click({ force: true });
    await expect.poll(() => queueLength(page), { timeout: 15_000 }).toBe(0);

    const orders = await ordersOnTable(ten.id);
    expect(orders.map((o) => o.status)).toEqual(['COMPLETED']);
    expect((await serviceOrders(live.service)).filter((o) => o.tableId === offlineTableId)).toEqual([]);
    expect((await serviceTable(live.service, '10')).status).toBe('EMPTY');
    expect(await readKept(page, 'idMap')).toEqual([]);
    await page.context().close();
  });
});
