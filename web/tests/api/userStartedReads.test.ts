// A read the user started (an export's page, a report) against the reachability time-out.
import { AxiosError, type AxiosResponse, type InternalAxiosRequestConfig } from 'axios';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { api, observeServiceAnswers, REQUEST_TIMEOUT_MS, USER_READ_TIMEOUT_MS, type ServiceAnswerObserver } from '../../api/client';
import { readOrderPages } from '../../api/orderPages';
import { restaurantApi } from '../../api/restaurantApi';
import { createConnection } from '../../sync/connection';

const adapter = api.defaults.adapter;
let sent: InternalAxiosRequestConfig[] = [];
let observer: ServiceAnswerObserver;

// Fails every call as axios does when its time-out (or the connection) gives out.
function failWith(code: string) {
  api.defaults.adapter = async (config) => {
    sent.push(config);
    throw new AxiosError(code === AxiosError.ECONNABORTED ? `timeout of ${config.timeout}ms exceeded` : 'Network Error', code, config);
  };
}

beforeEach(() => {
  sent = [];
  observer = { answered: vi.fn(), noAnswer: vi.fn() };
  observeServiceAnswers(observer);
});

afterEach(() => {
  api.defaults.adapter = adapter;
});

describe('how long a call may take', () => {
  it.each<[string, () => Promise<unknown>, number]>([
    ['an ordinary call waits 20 s', () => api.get('/tables'), REQUEST_TIMEOUT_MS],
    ['a page of an export waits 5 minutes', () => readOrderPages({ restaurantId: 'r-1' }, () => {}), USER_READ_TIMEOUT_MS],
    ['the analytics report waits 5 minutes', () => restaurantApi.getDetailedAnalytics('r-1', 'year'), USER_READ_TIMEOUT_MS],
  ])('%s', async (_name, call, timeout) => {
    api.defaults.adapter = async (config) => {
      sent.push(config);
      return { data: '[]', status: 200, statusText: 'OK', headers: { 'content-type': 'application/json' }, config } as AxiosResponse;
    };
    await call();
    expect(sent.map((c) => c.timeout)).toEqual([timeout]);
  });
});

describe('which missing answers turn the terminal offline', () => {
  it.each<[string, string, boolean, boolean]>([
    ['an ordinary call that times out', AxiosError.ECONNABORTED, false, true],
    ['an ordinary call that times out (clarified)', AxiosError.ETIMEDOUT, false, true],
    ['a user-started read that runs out of its own patience', AxiosError.ECONNABORTED, true, false],
    ['a user-started read that runs out of its own patience (clarified)', AxiosError.ETIMEDOUT, true, false],
    ['a user-started read whose connection fails', AxiosError.ERR_NETWORK, true, true],
  ])('%s (offline: %s)', async (_name, code, userStarted, offline) => {
    failWith(code);
    await expect(api.get('/orders', { userStarted })).rejects.toBeInstanceOf(AxiosError);
    expect(vi.mocked(observer.noAnswer).mock.calls.length).toBe(offline ? 1 : 0);
    expect(observer.answered).not.toHaveBeenCalled();
  });

  it('an export whose pages come slowly leaves the badge online; an ordinary call cut at 20 s turns it offline', async () => {
    vi.useFakeTimers();
    try {
      const connection = createConnection({
        platformOnline: () => true,
        probe: async () => undefined,
        setInterval: () => 1,
        clearInterval: () => {},
      });
      observeServiceAnswers(connection);
      // Stands in for the network: every answer takes 60 s, and a call is cut once its own
      // time-out passes, as the browser's request does.
      api.defaults.adapter = (config) =>
        new Promise((resolve, reject) => {
          const cut = config.timeout ? setTimeout(() => reject(new AxiosError('timeout', AxiosError.ECONNABORTED, config)), config.timeout) : undefined;
          setTimeout(() => {
            clearTimeout(cut);
            resolve({ data: JSON.stringify({ orders: [], next: null, total: 0 }), status: 200, statusText: 'OK', headers: { 'content-type': 'application/json' }, config } as AxiosResponse);
          }, 60_000);
        });
      const exported = readOrderPages({ restaurantId: 'r-1' }, () => {});
      await vi.advanceTimersByTimeAsync(30_000);
      expect(connection.isOnline()).toBe(true);
      await vi.advanceTimersByTimeAsync(30_000);
      await expect(exported).resolves.toBe(0);
      expect(connection.isOnline()).toBe(true);

      const ordinary = api.get('/tables').catch((e: unknown) => e);
      await vi.advanceTimersByTimeAsync(REQUEST_TIMEOUT_MS);
      expect(await ordinary).toBeInstanceOf(AxiosError);
      expect(connection.isOnline()).toBe(false);
    } finally {
      vi.useRealTimers();
    }
  });
});
