import { describe, expect, test } from 'vitest';
import {
  addItem,
  answerDialogs,
  bill,
  billRow,
  itemCounts,
  openPos,
  pickTable,
  serviceOrders,
  serviceSuite,
  serviceTable,
} from './posSteps';

const live = serviceSuite();

const money = (n: number) => `₹${n.toFixed(2)}`;

describe('one order online', () => {
  test('place with a coupon, update with more items, complete: the service holds one order, then frees the table', async () => {
    const page = await openPos(live.browser);
    const alerts = answerDialogs(page);
    await pickTable(page, '1');
    await expect.poll(() => page.getByText('Table #1').count()).toBe(1);

    await addItem(page, 'Paneer Tikka', 2);
    await addItem(page, 'Butter Naan');
    await expect.poll(() => page.getByTestId('cart-line').count()).toBe(2);
    // A refused code shows the service's reason and applies nothing.
    await page.getByPlaceholder('ENTER COUPON CODE').fill('nope99');
    await page.getByRole('button', { name: 'Apply' }).click();
    const refusal = page.locator('p.text-red-600');
    await refusal.waitFor();
    expect((await refusal.textContent())?.trim()).not.toBe('');
    expect(await page.getByText('% Off applied').count()).toBe(0);

    await page.getByPlaceholder('ENTER COUPON CODE').fill('  welcome10 ');
    await page.getByRole('button', { name: 'Apply' }).click();
    await page.getByText('Coupon WELCOME10 applied successfully!').waitFor();
    const totals = page.getByTestId('cart-totals');
    await expect.poll(() => totals.textContent()).toBe(
      `Subtotal${money(550)}Coupon Discount (10%)- ${money(55)}GST (5%)${money(24.75)}Total${money(519.75)}`,
    );

    await page.getByRole('button', { name: 'Place Order' }).click();
    await bill(page).waitFor();
    const [placed] = (await serviceOrders(live.service)).filter((o) => o.status === 'PENDING');
    expect(placed).toBeDefined();
    expect(await billRow(page, 'BILL NO: #')).toContain(`BILL NO: #${placed.billNumber}`);
    expect(await billRow(page, 'NET AMOUNT')).toBe(`NET AMOUNT${money(placed.finalAmount)}`);
    expect(await billRow(page, 'Discount (')).toBe(`Discount (WELCOME10)- ${money(placed.discountAmount)}`);
    expect(await billRow(page, 'TABLE:')).toBe('TABLE: 1STATUS: DRAFT / INVOICE');
    expect(placed.finalAmount).toBeCloseTo(519.75, 6);

    // Back on the screen, the cart holds the placed order and its coupon.
    await bill(page).getByRole('button', { name: 'Go Back' }).click();
    await page.getByText('(Adding to Order)').waitFor();
    await expect.poll(() => page.getByTestId('cart-line').count()).toBe(2);
    await page.getByText('10% Off applied').waitFor();

    await addItem(page, 'Masala Chai');
    await page.getByRole('button', { name: 'Update Order' }).click();
    await bill(page).waitFor();
    const afterUpdate = (await serviceOrders(live.service)).filter((o) => o.status === 'PENDING');
    expect(afterUpdate).toHaveLength(1);
    expect(afterUpdate[0].id).toBe(placed.id);
    expect(itemCounts(afterUpdate[0])).toEqual({ 'Paneer Tikka': 2, 'Butter Naan': 1, 'Masala Chai': 1 });
    expect(await billRow(page, 'NET AMOUNT')).toBe(`NET AMOUNT${money(afterUpdate[0].finalAmount)}`);

    await bill(page).getByRole('button', { name: 'Go Back' }).click();
    await expect.poll(() => page.getByTestId('cart-line').count()).toBe(3);
    await page.getByRole('button', { name: 'Complete & Print Bill' }).click();
    await bill(page).getByText('STATUS: PAID / FINAL').waitFor();
    expect(await bill(page).getByRole('button').allTextContents()).toEqual(['Close', 'Print Bill']);
    await page.getByRole('heading', { name: 'Select a Table' }).waitFor();

    const table = await serviceTable(live.service, '1');
    expect(table.status).toBe('EMPTY');
    const completed = (await serviceOrders(live.service)).find((o) => o.id === placed.id);
    expect(completed?.status).toBe('COMPLETED');
    expect(alerts).toEqual([]);
    await page.context().close();
  });

  test('an order whose read-back fails is still shown as placed and is not placed twice', async () => {
    const page = await openPos(live.browser);
    const alerts = answerDialogs(page);
    let failedReads = 0;
    await page.route(/\/api\/orders\/[^/?]+$/, async (route) => {
      if (route.request().method() === 'GET' && failedReads === 0) {
        failedReads++;
        await route.abort('connectionreset');
      } else {
        await route.continue();
      }
    });
    await pickTable(page, '2');
    await addItem(page, 'Veg Biryani');
    await page.getByRole('button', { name: 'Place Order' }).click();
    await bill(page).waitFor();
    expect(failedReads).toBe(1);
    expect(alerts).not.toContain('Failed to place order.');
    expect(await billRow(page, 'TABLE:')).toBe('TABLE: 2STATUS: DRAFT / INVOICE');

    const table = await serviceTable(live.service, '2');
    const orders = (await serviceOrders(live.service)).filter((o) => o.tableId === table.id || o.table?.number === '2');
    expect(orders).toHaveLength(1);
    expect(await billRow(page, 'BILL NO: #')).toContain(`#${orders[0].billNumber}`);
    // The screen now treats the table as occupied: a second tap updates, it does not add an order.
    await bill(page).getByRole('button', { name: 'Go Back' }).click();
    await page.getByRole('button', { name: 'Update Order' }).waitFor();
    await page.context().close();
  });

  test('transfer moves the open order to an empty table', async () => {
    const page = await openPos(live.browser);
    const alerts = answerDialogs(page);
    await pickTable(page, '2');
    await page.getByRole('button', { name: 'Transfer Table' }).click();
    await page.getByText('Select an empty table to transfer to').waitFor();
    await expect(page.getByTestId('transfer-tile-2').count()).resolves.toBe(0);
    await page.getByTestId('transfer-tile-6').click();
    await expect.poll(() => alerts).toContain('Table transferred successfully!');
    await page.getByText('Table #6').waitFor();
    const six = await serviceTable(live.service, '6');
    const two = await serviceTable(live.service, '2');
    expect(six.status).toBe('OCCUPIED');
    expect(two.status).toBe('EMPTY');
    await expect.poll(() => page.getByTestId('cart-line').count()).toBe(1);
    await page.context().close();
  });
});
