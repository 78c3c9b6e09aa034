import { AxiosError, AxiosHeaders, type AxiosResponse, type InternalAxiosRequestConfig } from 'axios';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

vi.mock('../../api/pageReload', () => ({ reloadAtLogin: vi.fn() }));

import {
  api,
  authApi,
  couponApi,
  describeApiError,
  menuApi,
  orderApi,
  restaurantApi,
  systemSettingsApi,
  tableApi,
  userApi,
} from '../../api';
import { reloadAtLogin } from '../../api/pageReload';
import { clearToken, getToken, setToken } from '../../lib/authToken';
import { useAppStore } from '../../store/appStore';
import { serviceSyncApi } from '../../sync/syncApi';

interface Reply {
  status: number;
  data?: unknown;
  headers?: Record<string, string>;
}

let sent: InternalAxiosRequestConfig[] = [];
let reply: Reply = { status: 200, data: {} };

// Stands in for the network: records each request as sent and answers with `reply`.
beforeEach(() => {
  sent = [];
  reply = { status: 200, data: {} };
  api.defaults.adapter = async (config) => {
    sent.push(config);
    const response: AxiosResponse = {
      data: typeof reply.data === 'string' ? reply.data : JSON.stringify(reply.data ?? ''),
      status: reply.status,
      statusText: '',
      headers: reply.headers ?? { 'content-type': 'application/json' },
      config,
    };
    if (reply.status >= 200 && reply.status < 300) return response;
    throw new AxiosError(`status ${reply.status}`, 'ERR_BAD_RESPONSE', config, {}, response);
  };
  vi.mocked(reloadAtLogin).mockClear();
});

afterEach(() => {
  clearToken();
  useAppStore.setState({ user: null, currentOrder: [], localOrdersPath: null });
});

function lastUrl(): string {
  return api.getUri(sent[sent.length - 1]).replace('http://127.0.0.1:8787/api', '');
}

function lastBody(): unknown {
  const data = sent[sent.length - 1].data;
  return data === undefined ? undefined : JSON.parse(data as string);
}

describe('requests', () => {
  test.each<[string, () => Promise<unknown>, string, string, unknown]>([
    ['login', () => authApi.login('a@b.c', ' pw '), 'post', '/auth/login', { email: 'a@b.c', password: ' pw ' }],
    ['orders of a range', () => orderApi.findAll({ restaurantId: 'r1', startDate: '2026-01-01', endDate: '2026-01-31' }), 'get', '/orders?restaurantId=r1&startDate=2026-01-01&endDate=2026-01-31', undefined],
    ['orders of a restaurant', () => orderApi.findAll({ restaurantId: 'r1' }), 'get', '/orders?restaurantId=r1', undefined],
    ['order create', () => orderApi.create({ restaurantId: 'r1', tableId: 't1', items: [{ menuItemId: 'm1', quantity: 2, price: 50 }], couponCode: null }), 'post', '/orders', { restaurantId: 'r1', tableId: 't1', items: [{ menuItemId: 'm1', quantity: 2, price: 50 }], couponCode: null }],
    ['payment', () => orderApi.completePayment('o1'), 'post', '/orders/o1/complete-payment', { paymentMethod: 'CASH' }],
    ['transfer', () => orderApi.transferTable('o1', 't9'), 'post', '/orders/o1/transfer', { newTableId: 't9' }],
    ['an id stays one path segment', () => orderApi.findOne('a/../b?c#d'), 'get', '/orders/a%2F..%2Fb%3Fc%23d', undefined],
    ['tables', () => tableApi.findAll('r 1'), 'get', '/tables?restaurantId=r%201', undefined],
    ['table delete', () => tableApi.remove('t1'), 'delete', '/tables/t1', undefined],
    ['items without a category', () => menuApi.getItems('r1'), 'get', '/menu-items?restaurantId=r1', undefined],
    ['items of a category', () => menuApi.getItems('r1', 'c1'), 'get', '/menu-items?restaurantId=r1&categoryId=c1', undefined],
    ['bulk delete', () => menuApi.bulkDelete(['m1', 'm2']), 'post', '/menu-items/bulk-delete', { ids: ['m1', 'm2'] }],
    ['detailed analytics', () => restaurantApi.getDetailedAnalytics('r1', '7days'), 'get', '/restaurants/r1/analytics/detailed?timeframe=7days', undefined],
    ['global analytics', () => restaurantApi.getGlobalAnalytics(), 'get', '/restaurants/analytics/global', undefined],
    ['purge without a month', () => restaurantApi.deleteMonthlyData('r1'), 'delete', '/restaurants/r1/monthly-data', undefined],
    ['purge of a month', () => restaurantApi.deleteMonthlyData('r1', 'Feb'), 'delete', '/restaurants/r1/monthly-data?month=Feb', undefined],
    ['password', () => userApi.updatePassword('u1', 'secret1'), 'patch', '/users/u1/password', { password: 'secret1' }],
    ['coupon check keeps the code intact', () => couponApi.validate('A&B+C#D E', 'r1'), 'get', '/coupons/validate?code=A%26B%2BC%23D%20E&restaurantId=r1', undefined],
    ['support number', () => systemSettingsApi.getSettings(), 'get', '/system-settings', undefined],
    ['settings update', () => systemSettingsApi.updateSettings({ supportNumber: '1' }), 'put', '/system-settings', { settings: { supportNumber: '1' } }],
  ])('%s', async (_name, call, method, url, body) => {
    await call();
    expect(sent).toHaveLength(1);
    expect(sent[0].method).toBe(method);
    expect(lastUrl()).toBe(url);
    expect(lastBody()).toEqual(body);
  });

  test('a request carries the bearer token only while one is stored', async () => {
    await systemSettingsApi.getSettings();
    expect(sent[0].headers.has('Authorization')).toBe(false);
    await setToken('tok-123');
    await tableApi.findAll('r1');
    expect(sent[1].headers.get('Authorization')).toBe('Bearer tok-123');
  });

  test('a body that is not JSON reaches the caller as text', async () => {
    reply = { status: 500, data: '<html>oops</html>', headers: { 'content-type': 'text/html' } };
    const err = await tableApi.findAll('r1').catch((e: AxiosError) => e);
    expect((err as AxiosError).response?.data).toBe('<html>oops</html>');
  });
});

describe('refused answers', () => {
  beforeEach(async () => {
    await setToken('tok-123');
    useAppStore.setState({
      user: { id: 'u1', name: 'Asha', email: 'a@b.c', role: 'STAFF', restaurantId: 'r1' },
      currentOrder: [{ id: 'm1', name: 'Tea', price: 40, quantity: 1 }],
      localOrdersPath: '/srv/orders',
    });
  });

  test.each([401, 403])('%i to a signed-in request signs out, reloads at /login and still fails', async (status) => {
    reply = { status, data: { message: 'nope' } };
    const err = await tableApi.findAll('r1').catch((e: unknown) => e);
    expect(err).toBeInstanceOf(AxiosError);
    expect((err as AxiosError).response?.status).toBe(status);
    expect(getToken()).toBeNull();
    const { user, currentOrder, localOrdersPath } = useAppStore.getState();
    expect({ user, currentOrder, localOrdersPath }).toEqual({ user: null, currentOrder: [], localOrdersPath: '/srv/orders' });
    expect(reloadAtLogin).toHaveBeenCalledTimes(1);
  });

  const coupon = { method: 'POST', path: '/coupons', body: { id: 'k1', code: 'X', discountPercentage: 5, restaurantId: 'r1' } } as const;
  test.each([
    [401, 'a replayed change', () => serviceSyncApi.call(coupon)],
    [403, 'a replayed change', () => serviceSyncApi.call(coupon)],
    [401, 'a batch of them', () => serviceSyncApi.batch([coupon])],
    [403, 'a batch of them', () => serviceSyncApi.batch([coupon])],
  ])('%i to %s keeps the sign-in', async (status, _what, send) => {
    reply = { status, data: { message: 'nope' } };
    const err = await send().catch((e: unknown) => e);
    expect((err as AxiosError).response?.status).toBe(status);
    expect(getToken()).toBe('tok-123');
    expect(useAppStore.getState().user?.name).toBe('Asha');
    expect(reloadAtLogin).not.toHaveBeenCalled();
  });

  test('a refused sign-in (no token sent) neither signs out nor reloads', async () => {
    clearToken();
    reply = { status: 401, data: { message: 'Invalid credentials' } };
    const err = await authApi.login('a@b.c', 'bad').catch((e: unknown) => e);
    expect((err as AxiosError).response?.status).toBe(401);
    expect(useAppStore.getState().localOrdersPath).toBe('/srv/orders');
    expect(useAppStore.getState().user?.name).toBe('Asha');
    expect(reloadAtLogin).not.toHaveBeenCalled();
  });

  test('a sign-in refused while an older token is still held shows its refusal instead of reloading', async () => {
    // The token outlives its user, e.g. when the stored store record could not be loaded.
    useAppStore.setState({ user: null });
    reply = { status: 401, data: { message: 'Invalid credentials' } };
    const err = await authApi.login('a@b.c', 'bad').catch((e: unknown) => e);
    expect((err as AxiosError).response?.status).toBe(401);
    expect(sent[0].headers.has('Authorization')).toBe(false);
    expect(reloadAtLogin).not.toHaveBeenCalled();
    expect(useAppStore.getState().localOrdersPath).toBe('/srv/orders');
  });

  test('other failures keep the sign-in', async () => {
    reply = { status: 404, data: { message: 'Coupon not found' } };
    const err = await couponApi.validate('X', 'r1').catch((e: unknown) => e);
    expect(describeApiError(err)).toBe('status 404: Coupon not found');
    expect(getToken()).toBe('tok-123');
    expect(reloadAtLogin).not.toHaveBeenCalled();
  });

  test('a failed call carries no token that a log line could print', async () => {
    reply = { status: 500, data: { message: 'boom' } };
    const err = (await tableApi.findAll('r1').catch((e: unknown) => e)) as AxiosError;
    expect(JSON.stringify(err.toJSON())).not.toContain('tok-123');
    expect((err.config?.headers as AxiosHeaders).has('Authorization')).toBe(false);
    expect(describeApiError(err)).toBe('status 500: boom');
  });

  test('no answer at all is a failure without a status and keeps the sign-in', async () => {
    api.defaults.adapter = async (config) => {
      throw new AxiosError('Network Error', 'ERR_NETWORK', config);
    };
    const err = await tableApi.findAll('r1').catch((e: unknown) => e);
    expect(describeApiError(err)).toBe('no answer from the service');
    expect(getToken()).toBe('tok-123');
  });
});
