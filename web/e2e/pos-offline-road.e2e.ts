import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, test } from 'vitest';
import {
  addItem,
  answerDialogs,
  bill,
  billRow,
  completeFromCart,
  itemCounts,
  openPos,
  pickTable,
  placeFor,
  queueLength,
  serviceOrders,
  serviceSession,
  serviceSuite,
  serviceTable,
  type ServiceOrder,
  type ServiceSession,
} from './posSteps';

const live = serviceSuite();
let staff: ServiceSession;

beforeAll(async () => {
  staff = await serviceSession(live.office.apiBase, { email: 'staff@plovani.demo', password: 'demo1234' });
});

async function goOffline(page: Page) {
  await page.context().setOffline(true);
  await page.getByText('Offline Mode').waitFor();
}

const netAmount = async (page: Page) => (await billRow(page, 'NET AMOUNT')).replace('NET AMOUNT', '');
const money = (amount: number) => `₹${amount.toFixed(2)}`;
const orderOnTable = async (number: string): Promise<ServiceOrder[]> => {
  const table = await serviceTable(live.service, number);
  return (await serviceOrders(live.service)).filter((o) => o.tableId === table.id);
};

describe('the offline road in the browser', () => {
  test('a table picked offline shows its whole order, and the guest pays what the service holds', async () => {
    const page = await openPos(live.browser);
    answerDialogs(page);
    await placeFor(page, '2', ['Paneer Tikka']);
    const [online] = await orderOnTable('2');

    await goOffline(page);
    await page.getByRole('button', { name: /^Table .* \(Change\)$/ }).click();
    await pickTable(page, '2');
    await page.getByRole('button', { name: 'Add More Order' }).click();
    await expect.poll(() => page.getByTestId('cart-line').allTextContents()).toEqual([expect.stringContaining('Paneer Tikka')]);
    await addItem(page, 'Veg Spring Roll');
    await page.getByRole('button', { name: 'Update Order' }).click();
    // The service's bill number and every line, not only the one added offline.
    expect(await billRow(page, 'BILL NO: #')).toContain(`#${online.billNumber}`);
    expect(await bill(page).textContent()).toContain('PANEER TIKKA');
    expect(await netAmount(page)).toBe(money((250 + 180) * 1.05));
    await bill(page).getByRole('button', { name: 'Go Back' }).click();
    await completeFromCart(page, '2');
    const finalTotal = await netAmount(page);
    expect(finalTotal).toBe(money(451.5));

    await page.context().setOffline(false);
    await expect.poll(() => queueLength(page), { timeout: 15_000 }).toBe(0);
    const [held] = await orderOnTable('2');
    expect([held.id, held.status, itemCounts(held), money(held.finalAmount)]).toEqual([
      online.id, 'COMPLETED', { 'Paneer Tikka': 1, 'Veg Spring Roll': 1 }, finalTotal,
    ]);
    await page.context().close();
  });

  test('two windows of one terminal coming back online send the queue once', async () => {
    const first = await openPos(live.browser);
    answerDialogs(first);
    const second = await first.context().newPage();
    await second.goto(first.url());
    await second.getByRole('heading', { name: 'Select a Table' }).waitFor();
    await first.getByTestId('table-tile-8').waitFor();
    await goOffline(first);
    await placeFor(first, '3', ['Butter Naan', 'Masala Chai']);
    await completeFromCart(first, '3');
    await bill(first).getByRole('button', { name: 'Close' }).click();
    await placeFor(first, '4', ['Veg Biryani']);
    expect(await queueLength(first)).toBe(3);

    // Both windows hear the connection come back and both try to run the queue.
    await first.context().setOffline(false);
    await expect.poll(() => queueLength(first), { timeout: 15_000 }).toBe(0);
    const three = await orderOnTable('3');
    const four = await orderOnTable('4');
    expect(three.map((o) => [o.status, itemCounts(o)])).toEqual([['COMPLETED', { 'Butter Naan': 1, 'Masala Chai': 1 }]]);
    expect(four.map((o) => o.status)).toEqual(['PENDING']);
    await first.context().close();
  });

  test('a change the service refuses is shown and sent again on the user\'s word', async () => {
    const page = await openPos(live.browser);
    const alerts = answerDialogs(page);
    await page.getByTestId('table-tile-8').waitFor();
    await goOffline(page);
    await placeFor(page, '5', ['Butter Chicken']);
    await completeFromCart(page, '5');
    await bill(page).getByRole('button', { name: 'Close' }).click();
    // Meanwhile another terminal seats guests at the same table.
    const table = await serviceTable(live.service, '5');
    const menu = await staff.get<Array<{ id: string; name: string; price: number }>>(`/menu-items?restaurantId=${staff.restaurantId}`);
    const naan = menu.find((m) => m.name === 'Butter Naan')!;
    const other = await staff.post<{ id: string }>('/orders', {
      restaurantId: staff.restaurantId, tableId: table.id, items: [{ menuItemId: naan.id, quantity: 1, price: naan.price }], couponCode: null,
    });

    await page.context().setOffline(false);
    const notSent = page.getByRole('button', { name: '2 not sent' });
    await notSent.waitFor({ timeout: 15_000 });
    expect(await queueLength(page)).toBe(0);
    // The table picker covers the whole screen, header included.
    await page.getByRole('button', { name: 'Close' }).click();
    await notSent.click();
    const list = page.getByRole('dialog', { name: 'Changes not sent' });
    const rows = list.locator('tbody tr');
    // The list reads the terminal's database after it opens.
    await expect.poll(() => rows.count()).toBe(2);
    const cells = async (row: number) => (await rows.nth(row).locator('td').allTextContents()).slice(0, 4);
    expect(await cells(0)).toEqual(['Order', '5', '1 × Butter Chicken', money(320 * 1.05)]);
    expect(await cells(1)).toEqual(['Payment', '5', '1 × Butter Chicken', money(320 * 1.05)]);
    expect(await rows.nth(0).locator('td').nth(4).textContent()).not.toBe('—');

    // The other guests pay; the waiter sends both changes again.
    await staff.post(`/orders/${other.id}/complete-payment`, { paymentMethod: 'CASH' });
    await rows.nth(0).getByRole('button', { name: 'Send again' }).click();
    await list.locator('tbody tr').first().getByRole('button', { name: 'Send again' }).click();
    await expect.poll(() => page.getByRole('button', { name: /not sent$/ }).count(), { timeout: 15_000 }).toBe(0);
    await expect.poll(() => queueLength(page), { timeout: 15_000 }).toBe(0);
    const orders = await orderOnTable('5');
    // The list is newest first by the time each order was taken, so compare without its order.
    const byLines = (o: ServiceOrder) => JSON.stringify([o.status, itemCounts(o)]);
    expect(orders.sort((a, b) => byLines(a).localeCompare(byLines(b))).map((o) => [o.status, itemCounts(o)])).toEqual([
      ['COMPLETED', { 'Butter Chicken': 1 }],
      ['COMPLETED', { 'Butter Naan': 1 }],
    ]);
    expect(alerts).toEqual([]);
    await page.context().close();
  });
});
