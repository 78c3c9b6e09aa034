// What counts as the service's answer, in Chromium against the real back-office: a captive
// portal's page in place of the answer to "Place Order" and to "Complete Order", a refusal
// with the service's own words, and a coupon applied as the service dies. Each row ends with
// the service holding each order's last bill once the way to it is back and the queue has
// run, and with the user told in words.
import type { Page, Route } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { appOrigin, startBackoffice } from './harness';
import {
  addItem,
  answerDialogs,
  bill,
  billRow,
  itemCounts,
  openPos,
  pickTable,
  queueLength,
  readKept,
  readStorage,
  serviceOrders,
  serviceSession,
  serviceSuite,
  serviceTable,
  type ServiceOrder,
} from './posSteps';

const live = serviceSuite();

const UNANSWERED_ORDER = 'The service did not answer: the order is kept on this terminal and will be sent when the connection returns.';
const UNANSWERED_PAYMENT = 'The service did not answer: the payment is kept on this terminal and will be sent when the connection returns.';
const PORTAL = '<!DOCTYPE html><html><head><title>Guest Wi-Fi</title></head><body><h1>Accept the terms to continue</h1></body></html>';
const SYNC_WAIT = { timeout: 20_000 };

const money = (n: number) => `₹${n.toFixed(2)}`;

/** The bill's NET AMOUNT as printed, e.g. "₹262.50". */
async function netAmount(page: Page): Promise<string> {
  return (await billRow(page, 'NET AMOUNT')).replace('NET AMOUNT', '');
}

/**
 * A portal that answers `pattern` (POST only) with 200 and its page, allowed across origins as
 * a proxy in the way would be; with `reached`, the request got to the service first.
 */
async function portalAnswers(page: Page, pattern: RegExp, reached: boolean): Promise<() => number> {
  let answered = 0;
  await page.route(pattern, async (route: Route) => {
    if (route.request().method() !== 'POST') return route.continue();
    if (reached) await route.fetch();
    answered++;
    await route.fulfill({
      status: 200,
      contentType: 'text/html',
      headers: { 'Access-Control-Allow-Origin': appOrigin() },
      body: PORTAL,
    });
  });
  return () => answered;
}

/** Every request of the page that failed at the network: the portal's answers must not be among them. */
function failedRequests(page: Page): string[] {
  const failed: string[] = [];
  page.on('requestfailed', (request) => failed.push(request.url()));
  return failed;
}

async function ordersAt(number: string): Promise<ServiceOrder[]> {
  const table = await serviceTable(live.service, number);
  return (await serviceOrders(live.service)).filter((o) => o.tableId === table.id);
}

describe('a 200 that is not the order is no answer', () => {
  test.each([
    { name: 'never reached the service', table: '1', reached: false },
    { name: 'reached the service, its answer replaced', table: '2', reached: true },
  ])('"Place Order" answered by a portal that $name: the bill shown, the order queued and told, then held once', async ({ table, reached }) => {
    const page = await openPos(live.browser);
    const alerts = answerDialogs(page);
    const failed = failedRequests(page);
    const portal = await portalAnswers(page, /\/api\/orders$/, reached);
    await pickTable(page, table);
    await addItem(page, 'Paneer Tikka', 2);
    await addItem(page, 'Masala Chai');
    await page.getByRole('button', { name: 'Place Order' }).click();
    await expect.poll(() => alerts).toEqual([UNANSWERED_ORDER]);
    expect(portal()).toBe(1);
    expect(failed).toEqual([]);
    await bill(page).getByText('STATUS: DRAFT / INVOICE').waitFor();
    const billed = await netAmount(page);
    expect(billed).not.toBe(money(0));
    const queued = await readKept<Array<{ type: string }>>(page, 'queue');
    expect(queued.map((e) => e.type)).toEqual(['CREATE_ORDER']);

    // The portal is gone: the terminal's next check finds the service and the queue runs.
    await page.unroute(/\/api\/orders$/);
    await expect.poll(() => queueLength(page), SYNC_WAIT).toBe(0);
    const orders = await ordersAt(table);
    expect(orders).toHaveLength(1);
    expect(itemCounts(orders[0])).toEqual({ 'Paneer Tikka': 2, 'Masala Chai': 1 });
    expect(money(orders[0].finalAmount)).toBe(billed);
    expect((await serviceTable(live.service, table)).currentOrderId).toBe(orders[0].id);
    expect(alerts).toEqual([UNANSWERED_ORDER]);
    await page.context().close();
  });

  test.each([
    { name: 'never reached the service', table: '3', reached: false },
    { name: 'reached the service, its answer replaced', table: '4', reached: true },
  ])('"Complete Order" answered by a portal that $name: the final bill at its amount, the payment queued and told, then recorded once', async ({ table, reached }) => {
    const page = await openPos(live.browser);
    const alerts = answerDialogs(page);
    await pickTable(page, table);
    await addItem(page, 'Veg Biryani');
    await page.getByRole('button', { name: 'Place Order' }).click();
    await bill(page).getByText('STATUS: DRAFT / INVOICE').waitFor();
    const billed = await netAmount(page);
    const [placed] = await ordersAt(table);
    expect(money(placed.finalAmount)).toBe(billed);

    const failed = failedRequests(page);
    const portal = await portalAnswers(page, /\/api\/orders\/[^/]+\/complete-payment$/, reached);
    await bill(page).getByRole('button', { name: 'Complete Order & Finalize' }).click();
    await expect.poll(() => alerts).toEqual([UNANSWERED_PAYMENT]);
    expect(portal()).toBe(1);
    expect(failed).toEqual([]);
    await bill(page).getByText('STATUS: PAID / FINAL').waitFor();
    expect(await netAmount(page)).toBe(billed);
    const queued = await readKept<Array<{ type: string; payload: { id: string } }>>(page, 'queue');
    expect(queued.map((e) => [e.type, e.payload.id])).toEqual([['COMPLETE_PAYMENT', placed.id]]);

    await page.unroute(/\/api\/orders\/[^/]+\/complete-payment$/);
    await expect.poll(() => queueLength(page), SYNC_WAIT).toBe(0);
    const [paid] = await ordersAt(table);
    expect([paid.id, paid.status, money(paid.finalAmount)]).toEqual([placed.id, 'COMPLETED', billed]);
    expect((await serviceTable(live.service, table)).status).toBe('EMPTY');
    expect(alerts).toEqual([UNANSWERED_PAYMENT]);
    await page.context().close();
  });
});

describe("a refusal shows the service's reason", () => {
  test('an order updated after its coupon was deleted: the reason on screen, nothing queued; without the coupon it goes through', async () => {
    const coupon = await live.service.post<{ id: string }>('/coupons', { code: 'GONE15', discountPercentage: 15, restaurantId: live.service.restaurantId });
    const page = await openPos(live.browser);
    const alerts = answerDialogs(page);
    await pickTable(page, '5');
    await addItem(page, 'Butter Chicken');
    await page.getByPlaceholder('ENTER COUPON CODE').fill('gone15');
    await page.getByRole('button', { name: 'Apply' }).click();
    await page.getByText('Coupon GONE15 applied successfully!').waitFor();
    await page.getByRole('button', { name: 'Place Order' }).click();
    await bill(page).getByText('STATUS: DRAFT / INVOICE').waitFor();
    const firstBill = await netAmount(page);
    await bill(page).getByRole('button', { name: 'Go Back' }).click();
    await expect.poll(() => page.getByTestId('cart-line').count()).toBe(1);
    await page.getByText('15% Off applied').waitFor();

    const removed = await live.service.send('DELETE', `/coupons/${encodeURIComponent(coupon.id)}`);
    expect(removed.ok).toBe(true);
    await addItem(page, 'Butter Naan');
    await page.getByRole('button', { name: 'Update Order' }).click();
    // The service's own words (a placement online is priced with a live coupon only).
    const message = 'Coupon GONE15 is not valid';
    await expect.poll(() => alerts).toEqual([message]);
    expect(await queueLength(page)).toBe(0);
    expect(await page.getByTestId('cart-line').count()).toBe(2);
    const [unchanged] = await ordersAt('5');
    expect([itemCounts(unchanged), money(unchanged.finalAmount)]).toEqual([{ 'Butter Chicken': 1 }, firstBill]);

    // Mended as the reason says: the coupon comes off and the update goes through.
    await page.getByRole('button', { name: 'Clear', exact: true }).click();
    await page.getByRole('button', { name: 'Update Order' }).click();
    await bill(page).getByText('STATUS: DRAFT / INVOICE').waitFor();
    const lastBill = await netAmount(page);
    const [updated] = await ordersAt('5');
    expect([itemCounts(updated), updated.couponCode ?? null, money(updated.finalAmount)]).toEqual([
      { 'Butter Chicken': 1, 'Butter Naan': 1 },
      null,
      lastBill,
    ]);
    expect(alerts).toEqual([message]);
    await page.context().close();
  });
});

describe('no answer takes the offline way at once', () => {
  // Last in the file: it kills the file's back-office and leaves the revived one to be stopped.
  test('a coupon applied as the service dies is checked against the copy; the order is queued and held once the service is back', async () => {
    const page = await openPos(live.browser);
    const alerts = answerDialogs(page);
    await pickTable(page, '6');
    await addItem(page, 'Paneer Tikka');
    await addItem(page, 'Butter Naan', 2);
    await page.getByText('Online', { exact: true }).waitFor();
    // The coupons copy the offline check reads was stored by the screen's load.
    await expect.poll(() => readStorage(page, `pos_coupons_${live.service.restaurantId}`)).not.toBeNull();

    const dead = live.office;
    const exited = new Promise<void>((resolve) => dead.process.once('exit', () => resolve()));
    process.kill(dead.process.pid!, 'SIGKILL');
    await exited;

    await page.getByPlaceholder('ENTER COUPON CODE').fill('half50');
    await page.getByRole('button', { name: 'Apply' }).click();
    await page.getByText('Coupon HALF50 validated successfully offline!').waitFor();
    expect(await page.getByText('Invalid coupon code.').count()).toBe(0);
    await page.getByText('50% Off applied').waitFor();
    await page.getByText('Offline Mode').waitFor();

    await page.getByRole('button', { name: 'Place Order' }).click();
    await bill(page).getByText('STATUS: DRAFT / INVOICE').waitFor();
    const billed = await netAmount(page);
    expect(await queueLength(page)).toBe(1);

    const revived = await startBackoffice([], dead.dbPath);
    live.office = revived;
    try {
      await expect.poll(() => queueLength(page), SYNC_WAIT).toBe(0);
      const service = await serviceSession(revived.apiBase);
      const six = (await service.get<Array<{ id: string; number: string; currentOrderId?: string }>>(`/tables?restaurantId=${encodeURIComponent(service.restaurantId)}`)).find((t) => t.number === '6')!;
      const orders = (await service.get<ServiceOrder[]>(`/orders?restaurantId=${encodeURIComponent(service.restaurantId)}`)).filter((o) => o.tableId === six.id);
      expect(orders).toHaveLength(1);
      expect([itemCounts(orders[0]), orders[0].couponCode, money(orders[0].finalAmount)]).toEqual([
        { 'Paneer Tikka': 1, 'Butter Naan': 2 },
        'HALF50',
        billed,
      ]);
      expect(six.currentOrderId).toBe(orders[0].id);
      expect(alerts).toEqual([]);
    } finally {
      await page.context().close();
      // The revived service runs on the dead one's database, which goes with the dead one.
      await revived.stop();
      await dead.stop();
    }
  });
});
