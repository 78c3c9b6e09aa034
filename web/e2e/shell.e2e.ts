import { describe, expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import {
  appOrigin,
  DEMO,
  DEMO_PASSWORD,
  liveSuite,
  openApp,
  routeOf,
  signIn,
  signInAndWait,
  startBackoffice,
  waitForRoute,
} from './harness';

const live = liveSuite();

function storedAppState(page: Page) {
  return page.evaluate(() => JSON.parse(localStorage.getItem('pos-storage') ?? 'null'));
}

describe('page', () => {
  test('the splash stays at least 800 ms after load, then gives way to the app', async () => {
    const context = await live.browser.newContext();
    await context.addInitScript(() => {
      document.addEventListener('DOMContentLoaded', () => {
        const splash = document.getElementById('splash')!;
        new MutationObserver(() => {
          const w = window as unknown as { fadeAt?: number };
          if (splash.classList.contains('fade') && w.fadeAt === undefined) w.fadeAt = performance.now();
        }).observe(splash, { attributes: true });
      });
    });
    const page = await context.newPage();
    await page.goto(`${appOrigin()}/`);
    expect(await page.title()).toBe('Plovani - POS');
    await page.waitForFunction(() => document.getElementById('splash')!.style.display === 'none');
    const { fadeAt, loadAt, rootClass } = await page.evaluate(() => ({
      fadeAt: (window as unknown as { fadeAt: number }).fadeAt,
      loadAt: (performance.getEntriesByType('navigation')[0] as PerformanceNavigationTiming).loadEventStart,
      rootClass: document.getElementById('root')!.className,
    }));
    expect(fadeAt - loadAt).toBeGreaterThanOrEqual(800);
    expect(rootClass).toBe('loaded');
    await context.close();
  });
});

describe('sign-in', () => {
  test.each([
    ['admin', DEMO.admin, '/'],
    ['staff', DEMO.staff, '/pos'],
    ['super-admin', DEMO.superAdmin, '/super-admin-dashboard'],
  ])('%s lands on its start route', async (_who, creds, route) => {
    const page = await openApp(live.browser);
    await page.waitForURL(/#\/login$/);
    await expect.poll(() => page.getByText('Call +91 484 111 2222').count()).toBe(1);
    await signIn(page, creds);
    await waitForRoute(page, route);
    await page.getByRole('button', { name: 'Logout Account' }).waitFor({ state: 'attached' });
    expect(routeOf(page)).toBe(route);
    await page.context().close();
  });

  test('a wrong password shows the error and keeps the form', async () => {
    // Opened at the site root, not at /login: a refused sign-in must not reload the page.
    const page = await openApp(live.browser);
    await page.waitForURL(/#\/login$/);
    await signIn(page, { email: DEMO.admin.email, password: 'wrong-password' });
    await page.getByText('Invalid email or password').waitFor();
    expect(new URL(page.url()).pathname).toBe('/');
    expect(await page.getByLabel('Email Address').inputValue()).toBe(DEMO.admin.email);
    expect(await page.getByRole('button', { name: 'Sign In' }).isEnabled()).toBe(true);
    await page.context().close();
  });

  test('an incomplete or malformed form is not sent', async () => {
    const page = await openApp(live.browser);
    await page.waitForURL(/#\/login$/);
    const logins: string[] = [];
    page.on('request', (r) => r.url().endsWith('/auth/login') && logins.push(r.url()));
    // A submission the form check lets through fires its submit event at once, before any call.
    await page.evaluate(() => {
      const w = window as unknown as { submits: number };
      w.submits = 0;
      document.addEventListener('submit', () => (w.submits += 1), true);
    });
    await signIn(page, { email: 'not-an-address', password: DEMO_PASSWORD });
    await signIn(page, { email: DEMO.admin.email, password: '' });
    expect(await page.evaluate(() => (window as unknown as { submits: number }).submits)).toBe(0);
    expect(await page.evaluate(() => document.querySelector('form')!.checkValidity())).toBe(false);
    expect(logins).toEqual([]);
    expect(routeOf(page)).toBe('/login');
    await page.context().close();
  });

  test('the token is not kept in clear text and survives a restart of the page', async () => {
    const page = await openApp(live.browser);
    await page.waitForURL(/#\/login$/);
    const answer = page.waitForResponse((r) => r.url().endsWith('/auth/login'));
    await signIn(page, DEMO.admin);
    const body = await (await answer).json();
    const token = String(body.access_token || body.token);
    await page.getByRole('button', { name: 'Logout Account' }).waitFor({ state: 'attached' });
    const stored = await page.evaluate(() => JSON.stringify({ ...localStorage }));
    expect(token.length).toBeGreaterThan(8);
    expect(stored).toContain('pos-auth-token');
    expect(stored).not.toContain(token);
    await page.reload();
    await page.getByRole('button', { name: 'Logout Account' }).waitFor({ state: 'attached' });
    expect(routeOf(page)).toBe('/');
    await page.context().close();
  });
});

describe('logout', () => {
  test('keeps the orders folder and empties the cart', async () => {
    const page = await openApp(live.browser);
    await signInAndWait(page, DEMO.admin);
    await page.evaluate(() => {
      const record = JSON.parse(localStorage.getItem('pos-storage')!);
      record.state.localOrdersPath = '/srv/orders';
      record.state.currentOrder = [{ id: 'm1', name: 'Masala Chai', price: 40, quantity: 2 }];
      localStorage.setItem('pos-storage', JSON.stringify(record));
    });
    // Reloading makes the app read the record just written, as after a restart.
    await page.reload();
    await page.getByRole('button', { name: 'Logout Account' }).click();
    await waitForRoute(page, '/login');
    const after = await storedAppState(page);
    expect(after.state).toEqual({ currentOrder: [], user: null, localOrdersPath: '/srv/orders' });
    expect(await page.evaluate(() => localStorage.getItem('pos-auth-token'))).toBeNull();

    await signIn(page, DEMO.admin);
    await waitForRoute(page, '/');
    await page.getByRole('button', { name: 'Logout Account' }).waitFor();
    const again = await storedAppState(page);
    expect(again.state.localOrdersPath).toBe('/srv/orders');
    expect(again.state.currentOrder).toEqual([]);
    await page.context().close();
  });
});

describe('a refused token', () => {
  test('a 401 from the service signs the user out', async () => {
    const page = await openApp(live.browser);
    await signInAndWait(page, DEMO.staff);
    // A fresh database knows no token issued before it: the next signed-in call gets a 401.
    await live.office.stop();
    live.office = await startBackoffice();
    await page.reload();
    await page.waitForURL((url) => url.pathname === '/login' && url.hash === '#/login');
    await page.getByRole('button', { name: 'Sign In' }).waitFor();
    const after = await storedAppState(page);
    expect(after.state.user).toBeNull();
    expect(await page.evaluate(() => localStorage.getItem('pos-auth-token'))).toBeNull();
    await page.context().close();
  });
});
