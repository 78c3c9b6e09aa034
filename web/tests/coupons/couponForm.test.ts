import { describe, expect, it } from 'vitest';
import { checkCouponForm, visibleCoupons } from '../../pages/coupons/couponForm';
import type { Coupon } from '../../lib/types';

describe('coupon form checks', () => {
  it.each([
    [' save20 ', '20', { ok: true, code: 'SAVE20', discountPercentage: 20 }],
    ['x', '100', { ok: true, code: 'X', discountPercentage: 100 }],
    ['x', '0.5', { ok: true, code: 'X', discountPercentage: 0.5 }],
    ['   ', '20', { ok: false, error: 'Coupon code is required.' }],
    ['', '', { ok: false, error: 'Coupon code is required.' }],
    ['x', '', { ok: false, error: 'Discount must be a number between 1 and 100.' }],
    ['x', '0', { ok: false, error: 'Discount must be a number between 1 and 100.' }],
    ['x', '-5', { ok: false, error: 'Discount must be a number between 1 and 100.' }],
    ['x', '100.01', { ok: false, error: 'Discount must be a number between 1 and 100.' }],
    ['x', 'abc', { ok: false, error: 'Discount must be a number between 1 and 100.' }],
  ])('code %j, percentage %j', (code, percentage, expected) => {
    expect(checkCouponForm(code, percentage)).toEqual(expected);
  });
});

describe('coupon search', () => {
  const coupons = [{ code: 'SAVE20' }, { code: 'FESTIVE30' }, { code: 'WELCOME10' }] as Coupon[];
  const codes = (search: string) => visibleCoupons(coupons, search).map((c) => c.code);

  it.each([
    ['', ['SAVE20', 'FESTIVE30', 'WELCOME10']],
    ['e', ['SAVE20', 'FESTIVE30', 'WELCOME10']],
    ['Ve2', ['SAVE20']],
    ['10', ['WELCOME10']],
    [' save', []],
  ])('%j finds %j', (search, found) => {
    expect(codes(search)).toEqual(found);
  });
});
