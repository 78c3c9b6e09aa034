// What counts as the service's answer: the checks themselves, and the API client turning a 200
// that is not JSON into a call without an answer (the terminal then counts as offline).
import { AxiosHeaders, type AxiosResponse } from 'axios';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  isCategoryList,
  isMenuItemList,
  isOrder,
  isOrderOf,
  isPaidOrderOf,
  isRestaurant,
  isServiceBody,
  isTableList,
  isValidCoupon,
  NotTheAnswer,
  serviceReason,
} from '../../api/answers';
import { api, observeServiceAnswers, type ServiceAnswerObserver } from '../../api/client';
import { describeFailure, isNoAnswer } from '../../sync/failure';

const order = {
  id: 's1',
  status: 'PENDING',
  items: [{ id: 'i1', menuItemId: 'm1', price: 120, quantity: 2 }],
  discountAmount: 0,
  totalAmount: 240,
  taxAmount: 12,
  finalAmount: 252,
};
const portal = '<!DOCTYPE html><html><body>Sign in to the Wi-Fi</body></html>';

describe('an order answer', () => {
  it.each([
    ['the order', order, true],
    ['amounts as decimal text', { ...order, totalAmount: '240.00', taxAmount: '12.00', finalAmount: '252.00' }, true],
    ['no lines yet', { ...order, items: [] }, true],
    ["a portal's page", portal, false],
    ['an empty body', '', false],
    ['an empty object', {}, false],
    ['a list of orders', [order], false],
    ['no id', { ...order, id: '' }, false],
    ['no lines', { ...order, items: undefined }, false],
    ['a line without its item', { ...order, items: [{ price: 120, quantity: 2 }] }, false],
    ['no amount', { ...order, finalAmount: undefined }, false],
    ['an amount that is no number', { ...order, finalAmount: 'NaN' }, false],
    ['a discount that is no number', { ...order, discountAmount: 'free' }, false],
  ])('%s → %s', (_name, data, expected) => {
    expect(isOrder(data)).toBe(expected);
  });

  it.each([
    ['asked by its own id', order, ['s1'], true],
    ['asked by the id it was made with, known here as its own', order, ['u-1', 's1'], true],
    ['another order', { ...order, id: 's2' }, ['s1'], false],
  ])('the order asked for: %s → %s', (_name, data, ids, expected) => {
    expect(isOrderOf(data, ids)).toBe(expected);
  });

  it.each([
    ['that order, completed', { ...order, status: 'COMPLETED' }, true],
    ['that order, still open', order, false],
    ['another order, completed', { ...order, id: 's2', status: 'COMPLETED' }, false],
    ['a bare success', { success: true }, false],
  ])('a payment answered with %s → %s', (_name, data, expected) => {
    expect(isPaidOrderOf(data, ['s1'])).toBe(expected);
  });
});

describe('the reads of the order screen', () => {
  it.each([
    ['tables', isTableList, [{ id: 't1', number: '4', status: 'EMPTY' }], true],
    ['tables, none yet', isTableList, [], true],
    ['tables: an object', isTableList, { tables: [] }, false],
    ['tables: a row without its number', isTableList, [{ id: 't1' }], false],
    ['categories', isCategoryList, [{ id: 'c1', name: 'Mains' }], true],
    ['categories: a page', isCategoryList, portal, false],
    ['menu', isMenuItemList, [{ id: 'm1', name: 'Dal', price: '80.5' }], true],
    ['menu: an item without a price', isMenuItemList, [{ id: 'm1', name: 'Dal' }], false],
    ['restaurant', isRestaurant, { id: 'r1', name: 'Bistro', gstPercentage: 5 }, true],
    ['restaurant: a list', isRestaurant, [{ id: 'r1', name: 'Bistro' }], false],
    ['coupon', isValidCoupon, { code: 'WELCOME10', discountPercentage: '10' }, true],
    ['coupon at 100 %', isValidCoupon, { code: 'FREE', discountPercentage: 100 }, true],
    ['coupon without a code', isValidCoupon, { discountPercentage: 10 }, false],
    ['coupon at 0 %', isValidCoupon, { code: 'NONE', discountPercentage: 0 }, false],
    ['coupon above 100 %', isValidCoupon, { code: 'MORE', discountPercentage: 120 }, false],
    ['coupon: an empty body', isValidCoupon, '', false],
  ])('%s → %s', (_name, check: (data: unknown) => boolean, data, expected) => {
    expect(check(data)).toBe(expected);
  });
});

describe("the service's reason", () => {
  it.each([
    ['its message', { response: { status: 400, data: { message: 'Coupon ODD is not valid' } } }, 'Coupon ODD is not valid'],
    ['a blank message', { response: { status: 400, data: { message: '  ' } } }, undefined],
    ["a proxy's page", { response: { status: 502, data: '<html>Bad Gateway</html>' } }, undefined],
    ['no answer', { isAxiosError: true, config: {} }, undefined],
  ])('%s → %s', (_name, error, expected) => {
    expect(serviceReason(error)).toBe(expected);
  });
});

describe('an answer that is not what was asked counts as none', () => {
  it('is no answer, and says so on the console', () => {
    const error = new NotTheAnswer('the order placed');
    expect(isNoAnswer(error)).toBe(true);
    expect(describeFailure(error)).toBe('the answer was not the order placed');
  });

  it.each([
    [portal, false],
    ['Service temporarily moved', false],
    ['', true],
    [null, true],
    [{ id: 's1' }, true],
    [[], true],
  ])('a 2xx body %j could be the service: %s', (data, expected) => {
    expect(isServiceBody(data)).toBe(expected);
  });
});

describe('the API client meets a 200 that is not JSON', () => {
  let body: string;
  let observer: ServiceAnswerObserver;
  const adapter = api.defaults.adapter;

  beforeEach(() => {
    observer = { answered: vi.fn(), noAnswer: vi.fn() };
    observeServiceAnswers(observer);
    api.defaults.adapter = async (config) =>
      ({ data: body, status: 200, statusText: 'OK', headers: { 'content-type': 'text/html' }, config }) as AxiosResponse;
  });

  afterEach(() => {
    api.defaults.adapter = adapter;
  });

  it('fails the call as one without an answer, tells the connection, and drops the token from the error', async () => {
    body = portal;
    const error = await api.get('/tables', { headers: new AxiosHeaders({ Authorization: 'Bearer tok' }) }).catch((e: unknown) => e);
    expect(isNoAnswer(error)).toBe(true);
    expect(describeFailure(error)).toBe('no answer from the service');
    expect(JSON.stringify((error as { config: unknown }).config)).not.toContain('tok');
    expect([vi.mocked(observer.noAnswer).mock.calls.length, vi.mocked(observer.answered).mock.calls.length]).toEqual([1, 0]);
  });

  it('takes a JSON body as the service answering', async () => {
    body = JSON.stringify([{ id: 't1', number: '1' }]);
    const { data } = await api.get('/tables');
    expect(data).toEqual([{ id: 't1', number: '1' }]);
    expect([vi.mocked(observer.noAnswer).mock.calls.length, vi.mocked(observer.answered).mock.calls.length]).toEqual([0, 1]);
  });
});
