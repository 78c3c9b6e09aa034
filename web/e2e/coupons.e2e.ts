import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { DEMO, openApp, signInAndWait } from './harness';
import { answerDialogs, readKept, readStorage, serviceSuite } from './posSteps';

// Answers that go through the service (argon2 hashing, a loaded machine) get more than the poll's default second.
const SERVICE_WAIT = { timeout: 15_000 };

const live = serviceSuite();

interface ServiceCoupon {
  id: string;
  code: string;
  discountPercentage: number;
}

const serviceCoupons = () =>
  live.service.get<ServiceCoupon[]>(`/coupons?restaurantId=${encodeURIComponent(live.service.restaurantId)}`);

async function openCoupons(): Promise<{ page: Page; alerts: string[] }> {
  const page = await openApp(live.browser);
  const alerts = answerDialogs(page);
  await signInAndWait(page, DEMO.admin);
  await page.getByRole('link', { name: 'Coupons' }).click();
  await page.getByRole('heading', { name: 'Discount Coupons' }).waitFor();
  await page.getByText('Loading your coupons...').waitFor({ state: 'detached' });
  return { page, alerts };
}

async function createCoupon(page: Page, code: string, percentage: string): Promise<void> {
  await page.getByRole('button', { name: 'Create New Coupon' }).click();
  const dialog = page.getByRole('dialog', { name: 'Create Discount Coupon' });
  await dialog.getByLabel('Coupon Code').fill(code);
  await dialog.getByLabel('Discount Percentage').fill(percentage);
  await dialog.getByRole('button', { name: 'Create', exact: true }).click();
}

const cards = (page: Page) => page.getByTestId('coupon-card');
const firstCode = (page: Page) => cards(page).first().locator('p.font-mono').textContent();

describe('coupons online', () => {
  test('" save20 " is stored as SAVE20 and shown first; a second SAVE20 shows the service\'s refusal; delete removes it', async () => {
    const { page, alerts } = await openCoupons();
    const before = await cards(page).count();
    expect(before).toBeGreaterThan(0);

    await createCoupon(page, ' save20 ', '20');
    await page.getByRole('dialog').waitFor({ state: 'detached' });
    expect(await firstCode(page)).toBe('SAVE20');
    expect(await cards(page).first().getByText('20% OFF').count()).toBe(1);
    await expect.poll(() => page.getByTestId('coupon-count').textContent(), SERVICE_WAIT).toBe(`Showing ${before + 1} coupons`);
    const stored = (await serviceCoupons()).filter((c) => c.code === 'SAVE20');
    expect(stored).toHaveLength(1);
    expect(stored[0].discountPercentage).toBe(20);
    const copy = await readStorage<ServiceCoupon[]>(page, `pos_coupons_${live.service.restaurantId}`);
    expect(copy?.[0]).toMatchObject({ id: stored[0].id, code: 'SAVE20' });

    // The service's own words for the same refusal, asked directly.
    const direct = await fetch(`${live.office.apiBase}/auth/login`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(DEMO.admin),
    }).then((r) => r.json() as Promise<{ access_token?: string; token?: string }>);
    const refusal = await fetch(`${live.office.apiBase}/coupons`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${direct.access_token || direct.token}` },
      body: JSON.stringify({ code: 'SAVE20', discountPercentage: 20, restaurantId: live.service.restaurantId }),
    });
    expect(refusal.ok).toBe(false);
    const { message } = (await refusal.json()) as { message: string };
    expect(message).toBeTruthy();

    await createCoupon(page, 'save20', '25');
    const dialog = page.getByRole('dialog', { name: 'Create Discount Coupon' });
    await expect.poll(() => dialog.getByRole('alert').textContent(), SERVICE_WAIT).toBe(message);
    expect(await dialog.getByLabel('Coupon Code').inputValue()).toBe('SAVE20');
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    expect(await cards(page).count()).toBe(before + 1);

    await cards(page).first().getByRole('button', { name: 'Delete Coupon' }).click();
    await expect.poll(() => cards(page).count(), SERVICE_WAIT).toBe(before);
    expect((await serviceCoupons()).some((c) => c.code === 'SAVE20')).toBe(false);
    expect(alerts).toEqual([]);
    await page.context().close();
  });
});

describe('coupons offline', () => {
  test('a coupon created and deleted offline leaves an empty queue and never reaches the service', async () => {
    const { page, alerts } = await openCoupons();
    const before = await cards(page).count();
    await page.context().setOffline(true);

    await createCoupon(page, 'off15', '15');
    await page.getByRole('dialog').waitFor({ state: 'detached' });
    expect(await firstCode(page)).toBe('OFF15');
    const queued = await readKept<Array<{ type: string; payload: Record<string, unknown> }>>(page, 'queue');
    expect(queued?.map((e) => e.type)).toEqual(['CREATE_COUPON']);
    expect(queued?.[0].payload).toMatchObject({ code: 'OFF15', discountPercentage: 15, restaurantId: live.service.restaurantId });
    const copy = await readStorage<Array<{ id: string; code: string; isActive: boolean }>>(page, `pos_coupons_${live.service.restaurantId}`);
    expect(copy?.[0]).toMatchObject({ id: queued?.[0].payload.id, code: 'OFF15', isActive: true });
    await page.getByRole('button', { name: 'Sync (1 pending)' }).waitFor();

    await cards(page).first().getByRole('button', { name: 'Delete Coupon' }).click();
    await expect.poll(() => cards(page).count(), SERVICE_WAIT).toBe(before);
    expect(await readKept(page, 'queue')).toEqual([]);
    const after = await readStorage<Array<{ code: string }>>(page, `pos_coupons_${live.service.restaurantId}`);
    expect(after?.some((c) => c.code === 'OFF15')).toBe(false);

    await page.context().setOffline(false);
    await expect.poll(() => page.getByRole('button', { name: /^Sync \(/ }).count(), SERVICE_WAIT).toBe(0);
    expect((await serviceCoupons()).some((c) => c.code === 'OFF15')).toBe(false);
    expect(alerts).toEqual([]);
    await page.context().close();
  });
});
