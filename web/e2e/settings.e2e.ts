import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { DEMO, openApp, routeOf, signInAndWait, waitForRoute, type Credentials } from './harness';
import { addItem, answerDialogs, bill, billRow, pickTable, serviceOrders, serviceSuite } from './posSteps';

// Answers that go through the service (argon2 hashing, a loaded machine) get more than the poll's default second.
const SERVICE_WAIT = { timeout: 15_000 };

const live = serviceSuite();

async function openSettings(who: Credentials = DEMO.admin): Promise<{ page: Page; alerts: string[] }> {
  const page = await openApp(live.browser);
  const alerts = answerDialogs(page);
  await signInAndWait(page, who);
  // Staff land on the order screen, whose table picker covers the sidebar once its lists load.
  if (routeOf(page) === '/pos') {
    await page.getByRole('heading', { name: 'Select a Table' }).waitFor();
    await page.getByRole('button', { name: 'Close' }).click();
  }
  await page.getByRole('link', { name: 'Settings' }).click();
  await page.getByRole('heading', { name: 'Control Center' }).waitFor();
  return { page, alerts };
}

const tabNames = (page: Page) => page.getByRole('tab').allTextContents();

async function loginStatus(who: Credentials): Promise<number> {
  const res = await fetch(`${live.office.apiBase}/auth/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(who),
  });
  return res.status;
}

describe('restaurant billing data', () => {
  test('the admin saves a new rate and GST number; the next bill on the order screen uses that rate', async () => {
    const { page, alerts } = await openSettings();
    expect(await tabNames(page)).toEqual(['Restaurant', 'Staff Management', 'Account Security', 'Terminal Settings']);
    const rate = page.getByLabel('Taxation Rate (%)');
    await expect.poll(() => rate.isEnabled(), SERVICE_WAIT).toBe(true);
    await rate.fill('12');
    await page.getByLabel('GST Identification Number').fill('29ABCDE1234F1Z5');
    await page.getByRole('button', { name: 'Commit Changes' }).click();
    await expect.poll(() => alerts, SERVICE_WAIT).toEqual(['Restaurant settings updated successfully!']);

    const record = await live.service.get<{ name: string; gst_number: string; gst_percentage: number }>(
      `/restaurants/${encodeURIComponent(live.service.restaurantId)}`,
    );
    expect(record).toMatchObject({ name: 'Plovani Demo Bistro', gst_number: '29ABCDE1234F1Z5', gst_percentage: 12 });

    await page.getByRole('link', { name: 'POS Order' }).click();
    await page.getByRole('heading', { name: 'Select a Table' }).waitFor();
    await pickTable(page, '3');
    await addItem(page, 'Paneer Tikka');
    await expect.poll(() => page.getByTestId('cart-totals').textContent(), SERVICE_WAIT).toContain('GST (12%)₹30.00');
    await page.getByRole('button', { name: 'Place Order' }).click();
    await bill(page).waitFor();
    const [placed] = (await serviceOrders(live.service)).filter((o) => o.status === 'PENDING');
    expect(placed.taxAmount).toBeCloseTo(30, 6);
    expect(await billRow(page, 'CGST')).toBe('CGST (6%)₹15.00');
    expect(await billRow(page, 'NET AMOUNT')).toBe('NET AMOUNT₹280.00');
    expect(await bill(page).getByText('GSTIN: 29ABCDE1234F1Z5').count()).toBe(1);
    await page.context().close();
  });
});

describe('staff accounts', () => {
  test('an account created here signs in with the previewed e-mail; staff see only the terminal tab and its notice', async () => {
    const { page, alerts } = await openSettings();
    await page.getByRole('tab', { name: 'Staff Management' }).click();
    await page.getByLabel('Name', { exact: true }).fill('Ravi Kumar');
    await page.getByLabel('Username / Email Prefix').fill('  Ravi.K@home ');
    await page.getByLabel('Password').fill('ravi-pass-1');
    const preview = page.getByTestId('login-preview');
    expect(await preview.textContent()).toBe('Generated Login Email: ravi.k.plovanidemobistro@plovani.staff');
    const email = (await preview.locator('span').textContent())!;
    await page.getByRole('button', { name: 'Add Staff' }).click();
    await expect.poll(() => alerts, SERVICE_WAIT).toEqual(['Staff account created successfully!']);
    await page.getByTestId('staff-row').filter({ hasText: email }).waitFor();
    expect(await page.getByLabel('Username / Email Prefix').inputValue()).toBe('');
    await page.context().close();

    const staff = await openSettings({ email, password: 'ravi-pass-1' });
    expect(await tabNames(staff.page)).toEqual(['Terminal Settings']);
    await staff.page.getByText('⚠️ Local logging settings are only available when running on the Desktop App.').waitFor();
    expect(await staff.page.getByRole('button', { name: 'Browse Folder' }).count()).toBe(0);
    await staff.page.getByRole('link', { name: 'POS Order' }).click();
    await waitForRoute(staff.page, '/pos');
    await staff.page.context().close();
  });
});

describe('own password', () => {
  test('a mismatch is refused on the screen; a change makes the old password fail and the new one work', async () => {
    const { page, alerts } = await openSettings();
    await page.getByRole('tab', { name: 'Account Security' }).click();
    await page.getByLabel('New Access Key').fill('abc');
    await page.getByLabel('Confirm Identity Key').fill('abd');
    await page.getByRole('button', { name: 'Update Key' }).click();
    await expect.poll(() => alerts, SERVICE_WAIT).toEqual(['Passwords do not match']);
    expect(await loginStatus(DEMO.admin)).toBe(200);

    await page.getByLabel('New Access Key').fill('fresh-pass-42');
    await page.getByLabel('Confirm Identity Key').fill('fresh-pass-42');
    await page.getByRole('button', { name: 'Update Key' }).click();
    await expect.poll(() => alerts, SERVICE_WAIT).toEqual(['Passwords do not match', 'Password updated successfully!']);
    expect(await page.getByLabel('New Access Key').inputValue()).toBe('');

    expect(await loginStatus(DEMO.admin)).toBe(401);
    expect(await loginStatus({ email: DEMO.admin.email, password: 'fresh-pass-42' })).toBe(200);
    await page.context().close();
  });
});
