// The order screen in Chromium against the real back-office: a 33 % coupon whose tax ends on
// half a paisa, and the restaurant's GST rate changed while the order is open. The cart, the
// bill on screen and the service's amount are one figure, and the bill prints the rate the
// order was taxed at.
import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, test } from 'vitest';
import { addItem, answerDialogs, bill, billRow, completeFromCart, openPos, pickTable, reenterPos, serviceOrders, serviceSuite } from './posSteps';

const live = serviceSuite();
let page: Page;
let alerts: string[];

async function setGst(rate: number) {
  const res = await live.service.send('PATCH', `/restaurants/${encodeURIComponent(live.service.restaurantId)}/settings`, {
    gstPercentage: String(rate),
  });
  if (!res.ok) throw new Error(`settings: ${res.status}`);
}

const cartTotals = () => page.getByTestId('cart-totals').textContent();

beforeAll(async () => {
  const rid = live.service.restaurantId;
  const [category] = await live.service.get<Array<{ id: string }>>(`/categories?restaurantId=${encodeURIComponent(rid)}`);
  await live.service.post('/menu-items', { name: 'Rate Thali', price: 210, categoryId: category.id, image: '🍛', isAvailable: true, restaurantId: rid });
  await live.service.post('/coupons', { code: 'HALFPAISA33', discountPercentage: 33, restaurantId: rid });
  page = await openPos(live.browser);
  alerts = answerDialogs(page);
});

describe('amounts and rates on the order screen', () => {
  test('33 % on ₹210 at 5 %: the cart, the bill and the service all come to ₹147.74', async () => {
    await pickTable(page, '1');
    await addItem(page, 'Rate Thali');
    await page.getByPlaceholder('ENTER COUPON CODE').fill('HALFPAISA33');
    await page.getByRole('button', { name: 'Apply' }).click();
    await page.getByText('Coupon HALFPAISA33 applied successfully!').waitFor();
    expect(await cartTotals()).toContain('Total₹147.74');
    await page.getByRole('button', { name: 'Place Order' }).click();
    await bill(page).waitFor();
    expect(await billRow(page, 'NET AMOUNT')).toBe('NET AMOUNT₹147.74');
    expect(await billRow(page, 'CGST (')).toBe('CGST (2.5%)₹3.52');
    await bill(page).getByRole('button', { name: 'Go Back' }).click();
    const [order] = (await serviceOrders(live.service)).filter((o) => o.status === 'PENDING');
    expect(order.finalAmount).toBe(147.74);
  });

  test('after the rate went to 18 %, the open order is billed, printed and paid at its own 5 %', async () => {
    await setGst(18);
    await reenterPos(page);
    await pickTable(page, '1');
    await page.getByRole('button', { name: 'Get Bill / Preview' }).click();
    await bill(page).waitFor();
    expect(await billRow(page, 'CGST (')).toBe('CGST (2.5%)₹3.52');
    expect(await billRow(page, 'SGST (')).toBe('SGST (2.5%)₹3.52');
    await bill(page).getByRole('button', { name: 'Go Back' }).click();

    await completeFromCart(page, '1');
    expect(await billRow(page, 'CGST (')).toBe('CGST (2.5%)₹3.52');
    expect(await billRow(page, 'NET AMOUNT')).toBe('NET AMOUNT₹147.74');
    expect(alerts).toEqual([]);
    const paid = (await serviceOrders(live.service)).filter((o) => o.status === 'COMPLETED');
    expect(paid.map((o) => o.finalAmount)).toEqual([147.74]);
  });

  test("a new order after the change is taxed and printed at the restaurant's 18 %", async () => {
    await bill(page).getByRole('button', { name: 'Close' }).click();
    await reenterPos(page);
    await pickTable(page, '2');
    await addItem(page, 'Rate Thali');
    expect(await cartTotals()).toContain('GST (18%)₹37.80');
    await page.getByRole('button', { name: 'Place Order' }).click();
    await bill(page).waitFor();
    expect(await billRow(page, 'CGST (')).toBe('CGST (9%)₹18.90');
    expect(await billRow(page, 'NET AMOUNT')).toBe('NET AMOUNT₹247.80');
  });
});
