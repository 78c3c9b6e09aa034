import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { waitForRoute } from './harness';
import { addTableOnFloor, copiedTableId, deleteTableOnFloor, floorCard, openFloor } from './floorSteps';
import {
  answerDialogs,
  bill,
  openPos,
  placeFor,
  queueLength,
  readKept,
  serviceOrders,
  serviceSuite,
  serviceTable,
  serviceTables,
  type ServiceOrder,
} from './posSteps';

// Answers that go through the service (and a replayed queue) get more than the poll's default second.
const SERVICE_WAIT = { timeout: 15_000 };

const live = serviceSuite();

/** A signed-in staff page on the floor screen, its alerts recorded and its questions accepted. */
async function floorPage(): Promise<{ page: Page; alerts: string[] }> {
  const page = await openPos(live.browser);
  const alerts = answerDialogs(page);
  await openFloor(page);
  await floorCard(page, '1').waitFor();
  return { page, alerts };
}

async function goOffline(page: Page): Promise<void> {
  await page.context().setOffline(true);
  await page.getByText('Offline Mode').waitFor();
}

/** An order placed at the service by another terminal, which this page has never read. */
async function placeAtService(tableNumber: string): Promise<ServiceOrder> {
  const table = await serviceTable(live.service, tableNumber);
  const items = await live.service.get<Array<{ id: string; name: string; price: number }>>(
    `/menu-items?restaurantId=${encodeURIComponent(live.service.restaurantId)}`,
  );
  const chai = items.find((item) => item.name === 'Masala Chai')!;
  return live.service.post<ServiceOrder>('/orders', {
    restaurantId: live.service.restaurantId,
    tableId: table.id,
    items: [{ menuItemId: chai.id, quantity: 1, price: chai.price }],
    couponCode: null,
  });
}

const labels = async () => (await serviceTables(live.service)).map((t) => t.number);
const isRed = (page: Page, number: string) =>
  floorCard(page, number).locator('button').first().evaluate((el) => el.classList.contains('bg-red-500'));

async function openOccupied(page: Page, number: string) {
  await floorCard(page, number).locator('button').first().click();
  const dialog = page.getByRole('dialog', { name: 'Occupied table' });
  await dialog.getByText(`Table ${number}`, { exact: true }).waitFor();
  return dialog;
}

describe('tables', () => {
  test('added and deleted online: the label without its surrounding blanks goes to the service, the list follows it', async () => {
    const { page, alerts } = await floorPage();
    const sent = page.waitForRequest((r) => r.method() === 'POST' && r.url().endsWith('/api/tables'));
    await addTableOnFloor(page, ' T-7 ', 6);
    // The table's own client id goes with it, so a lost answer and a retry are still one table.
    expect((await sent).postDataJSON()).toEqual({ id: expect.stringMatching(/^[0-9a-f-]{36}$/), number: 'T-7', capacity: 6, restaurantId: live.service.restaurantId });
    await floorCard(page, 'T-7').waitFor();
    const added = await serviceTable(live.service, 'T-7');
    expect(await floorCard(page, 'T-7').textContent()).toBe('T-7 6');

    await deleteTableOnFloor(page, 'T-7');
    await floorCard(page, 'T-7').waitFor({ state: 'detached' });
    expect((await serviceTables(live.service)).some((t) => t.id === added.id)).toBe(false);
    expect(alerts).toEqual([]);
    await page.context().close();
  });

  test('added and deleted offline: the copy and the queue follow, and the sync brings the service along', async () => {
    const { page, alerts } = await floorPage();
    const eight = await serviceTable(live.service, '8');
    await goOffline(page);

    await addTableOnFloor(page, '20', 2);
    await addTableOnFloor(page, '21');
    const twenty = await copiedTableId(page, '20');
    await deleteTableOnFloor(page, '21');
    await deleteTableOnFloor(page, '8');
    await floorCard(page, '8').waitFor({ state: 'detached' });
    await floorCard(page, '21').waitFor({ state: 'detached' });
    expect(await floorCard(page, '20').textContent()).toBe('20 2');
    // A table made and removed offline never reaches the queue.
    const queued = (await readKept<Array<{ type: string; payload: { id: string } }>>(page, 'queue'))!;
    expect(queued.map((e) => [e.type, e.payload.id])).toEqual([
      ['CREATE_TABLE', twenty],
      ['DELETE_TABLE', eight.id],
    ]);
    await page.getByRole('button', { name: 'Sync (2 pending)' }).waitFor();

    await page.context().setOffline(false);
    await expect.poll(() => queueLength(page), SERVICE_WAIT).toBe(0);
    const served = await serviceTable(live.service, '20');
    expect(served.id).not.toBe(twenty);
    expect(await labels()).not.toContain('8');
    expect(await labels()).not.toContain('21');
    // The screen loads the list again once the queue is through: the copy holds the service's id.
    await expect.poll(() => copiedTableId(page, '20'), SERVICE_WAIT).toBe(served.id);
    expect(alerts).toEqual([]);
    await page.context().close();
  });
});

describe('an occupied table', () => {
  test('kitchen ticket, bill preview and finalize online leave the table free at the service', async () => {
    const page = await openPos(live.browser);
    const alerts = answerDialogs(page);
    await placeFor(page, '2', ['Masala Chai', 'Butter Naan']);
    await openFloor(page);
    expect(await isRed(page, '2')).toBe(true);
    await floorCard(page, '2').hover();
    expect(await page.getByRole('button', { name: 'Delete table 2' }).count()).toBe(0);

    await openOccupied(page, '2');
    await page.getByRole('button', { name: 'Print KOT' }).click();
    await bill(page).getByText('STATUS: KITCHEN COPY').waitFor();
    expect(await bill(page).getByRole('button', { name: 'Complete Order & Finalize' }).count()).toBe(0);
    await bill(page).getByRole('button', { name: 'Go Back' }).click();

    await openOccupied(page, '2');
    await page.getByRole('button', { name: 'Get Bill / Preview' }).click();
    await bill(page).getByText('STATUS: DRAFT').waitFor();
    expect(await bill(page).textContent()).toContain('MASALA CHAI');
    await bill(page).getByRole('button', { name: 'Complete Order & Finalize' }).click();
    await bill(page).waitFor({ state: 'detached' });
    expect(alerts).toEqual(['Order finalized successfully!']);

    const two = await serviceTable(live.service, '2');
    expect(two.status).toBe('EMPTY');
    expect((await serviceOrders(live.service)).filter((o) => o.tableId === two.id).map((o) => o.status)).toEqual(['COMPLETED']);
    await expect.poll(() => isRed(page, '2')).toBe(false);

    // A free table leads straight to the order screen with it selected.
    await floorCard(page, '2').locator('button').first().click();
    await waitForRoute(page, '/pos');
    await page.getByRole('button', { name: 'Table 2 (Change)' }).waitFor();
    await page.context().close();
  });

  test('transfer moves the order; a refusal shows the service\'s message; offline it is refused', async () => {
    const page = await openPos(live.browser);
    const alerts = answerDialogs(page);
    await placeFor(page, '3', ['Masala Chai']);
    await openFloor(page);

    await openOccupied(page, '3');
    await page.getByRole('button', { name: 'Transfer Table' }).click();
    const dialog = page.getByRole('dialog', { name: 'Transfer Table' });
    await dialog.getByText('Select an empty table to move to').waitFor();
    expect(await dialog.getByTestId('move-to-3').count()).toBe(0);
    await dialog.getByTestId('move-to-5').click();
    await dialog.waitFor({ state: 'detached' });
    expect(alerts).toEqual(['Table transferred successfully!']);
    const [three, five] = [await serviceTable(live.service, '3'), await serviceTable(live.service, '5')];
    expect(three.status).toBe('EMPTY');
    expect(five.status).toBe('OCCUPIED');
    expect((await serviceOrders(live.service)).find((o) => o.id === five.currentOrderId)?.status).toBe('PENDING');
    await expect.poll(() => isRed(page, '5')).toBe(true);

    // Another terminal seats table 6 while this one still offers it.
    await openOccupied(page, '5');
    await page.getByRole('button', { name: 'Transfer Table' }).click();
    await dialog.getByTestId('move-to-6').waitFor();
    await placeAtService('6');
    await dialog.getByTestId('move-to-6').click();
    await expect.poll(() => alerts.length).toBe(2);
    expect(alerts[1]).toBe('Table 6 is already occupied');
    expect(await dialog.isVisible()).toBe(true);
    expect((await serviceTable(live.service, '5')).currentOrderId).toBe(five.currentOrderId);

    await goOffline(page);
    await dialog.getByTestId('move-to-4').click();
    await expect.poll(() => alerts.length).toBe(3);
    expect(alerts[2]).toBe('Transfer Table is only available when online to prevent sync conflicts.');
    expect(await dialog.isVisible()).toBe(true);
    await page.context().close();
  });

  test('offline: only a known order can be billed; finalize queues the payment, the sync frees the table', async () => {
    const page = await openPos(live.browser);
    const alerts = answerDialogs(page);
    await placeFor(page, '7', ['Masala Chai']);
    await placeAtService('1');
    await openFloor(page);
    await expect.poll(() => isRed(page, '1')).toBe(true);
    await goOffline(page);

    // Table 1's order was placed elsewhere and never read here.
    await openOccupied(page, '1');
    await page.getByRole('button', { name: 'Get Bill / Preview' }).click();
    await expect.poll(() => alerts).toEqual(['Failed to load bill details.']);
    await page.getByRole('button', { name: 'Cancel / Go Back' }).click();

    await openOccupied(page, '7');
    await page.getByRole('button', { name: 'Get Bill / Preview' }).click();
    await bill(page).getByRole('button', { name: 'Complete Order & Finalize' }).click();
    await bill(page).waitFor({ state: 'detached' });
    expect(alerts[1]).toBe('Order finalized successfully (Offline Queue)!');
    expect(await isRed(page, '7')).toBe(false);
    const queued = (await readKept<Array<{ type: string }>>(page, 'queue'))!;
    expect(queued.map((e) => e.type)).toEqual(['COMPLETE_PAYMENT']);

    await page.context().setOffline(false);
    await expect.poll(() => queueLength(page), SERVICE_WAIT).toBe(0);
    const seven = await serviceTable(live.service, '7');
    expect(seven.status).toBe('EMPTY');
    expect((await serviceOrders(live.service)).filter((o) => o.tableId === seven.id).map((o) => o.status)).toEqual(['COMPLETED']);
    expect(alerts).toHaveLength(2);
    await page.context().close();
  });
});
