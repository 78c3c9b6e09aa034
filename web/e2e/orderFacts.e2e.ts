// What the screens do when the service holds an order other than the bill a person is looking
// at: the real back-office, the app in Chromium, another terminal changing the order meanwhile.
import { beforeAll, describe, expect, test } from 'vitest';
import { floorCard, openFloor } from './floorSteps';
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
  type ServiceSession,
} from './posSteps';

const live = serviceSuite();
let staff: ServiceSession;

beforeAll(async () => {
  staff = await serviceSession(live.office.apiBase, { email: 'staff@plovani.demo', password: 'demo1234' });
});

const ordersOn = async (number: string) => {
  const table = await serviceTable(live.service, number);
  return (await serviceOrders(live.service)).filter((o) => o.tableId === table.id);
};

describe('a bill is what the guest pays', () => {
  test('finalized on the floor from a preview another terminal has since extended: refused, the preview shows the order as it stands', async () => {
    const page = await openPos(live.browser);
    const alerts = answerDialogs(page);
    await placeFor(page, '6', ['Paneer Tikka']);
    await openFloor(page);
    await floorCard(page, '6').click();
    await page.getByRole('button', { name: 'Get Bill / Preview' }).click();
    await expect.poll(() => billRow(page, 'NET AMOUNT')).toContain('₹262.50');

    // Another terminal sends its whole cart for the table, now with a second line.
    const [order] = await ordersOn('6');
    const menu = await staff.get<Array<{ id: string; name: string; price: number }>>(`/menu-items?restaurantId=${staff.restaurantId}`);
    const pick = (name: string) => menu.find((m) => m.name === name)!;
    await staff.post('/orders', {
      restaurantId: staff.restaurantId, tableId: order.tableId, couponCode: null,
      items: ['Paneer Tikka', 'Butter Chicken'].map((name) => ({ menuItemId: pick(name).id, quantity: 1, price: pick(name).price })),
    });

    await bill(page).getByRole('button', { name: 'Complete Order & Finalize' }).click();
    await expect.poll(() => alerts).toEqual(['This order now comes to ₹598.50, not the ₹262.50 billed']);
    await expect.poll(() => billRow(page, 'NET AMOUNT')).toContain('₹598.50');
    const [held] = await ordersOn('6');
    expect([held.status, itemCounts(held)]).toEqual(['PENDING', { 'Paneer Tikka': 1, 'Butter Chicken': 1 }]);
    await page.context().close();
  });

  test('two windows: paid offline in one, "Update Order" in the other is refused; the service records what was paid', async () => {
    const first = await openPos(live.browser);
    const alerts = answerDialogs(first);
    const second = await first.context().newPage();
    const secondAlerts = answerDialogs(second);
    await second.goto(first.url());
    await second.getByRole('heading', { name: 'Select a Table' }).waitFor();
    await placeFor(first, '7', ['Paneer Tikka']);
    // The second window takes the order into its cart while still online.
    await second.getByRole('button', { name: 'Close' }).click();
    await second.getByRole('link', { name: 'Settings' }).click();
    await second.getByRole('link', { name: 'POS Order' }).click();
    await pickTable(second, '7');
    await second.getByRole('button', { name: 'Add More Order' }).click();
    await expect.poll(() => second.getByTestId('cart-line').count()).toBe(1);

    await first.context().setOffline(true);
    await first.getByText('Offline Mode').waitFor();
    await completeFromCart(first, '7');
    await addItem(second, 'Butter Naan');
    await second.getByRole('button', { name: 'Update Order' }).click();
    await expect.poll(() => secondAlerts).toContain('This order has already been paid');
    expect(await queueLength(first)).toBe(1);

    await first.context().setOffline(false);
    await expect.poll(() => queueLength(first), { timeout: 15_000 }).toBe(0);
    const [held] = await ordersOn('7');
    expect([held.status, itemCounts(held), held.finalAmount]).toEqual(['COMPLETED', { 'Paneer Tikka': 1 }, 262.5]);
    expect(alerts).toEqual([]);
    await first.context().close();
  });
});
