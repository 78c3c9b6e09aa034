import { useCallback, useState } from 'react';
import { couponApi, isValidCoupon, serviceReason } from '../../api';
import { couponPercentFromOrder, gstRateOfOrder, readNumber, type StoredRates } from '../../lib/pricing';
import { isOnline } from '../../sync/connection';
import { isNoAnswer } from '../../sync/failure';
import { checkCouponOffline } from '../../sync/localCopies';

export interface CouponState {
  input: string;
  appliedCode: string;
  percent: number;
  error: string;
  success: string;
  /** The GST rate of the reopened order, where it carries one: it keeps the rate it was billed at. */
  orderGstRate: number | null;
}

const EMPTY: CouponState = { input: '', appliedCode: '', percent: 0, error: '', success: '', orderGstRate: null };

/** The coupon of the selected table's order: typed, validated online or from the copy, or read back. */
export function useCoupon(restaurantId: string | null | undefined) {
  const [coupon, setCoupon] = useState<CouponState>(EMPTY);

  const reset = useCallback(() => setCoupon(EMPTY), []);

  const type = useCallback((text: string) => {
    setCoupon((current) => ({ ...current, input: text.toUpperCase(), error: '', success: '' }));
  }, []);

  /**
   * A reopened order brings its own code and rates (read back from its amounts when it carries
   * none). Texts left from another table's check would describe a coupon that is no longer shown.
   */
  const fromOrder = useCallback((order: { couponCode?: string | null; discountAmount?: unknown; totalAmount?: unknown } & StoredRates) => {
    const orderGstRate = gstRateOfOrder(order);
    if (!order.couponCode) {
      setCoupon({ ...EMPTY, orderGstRate });
      return;
    }
    const code = order.couponCode;
    const percent = couponPercentFromOrder({
      couponPercentage: order.couponPercentage,
      discountAmount: readNumber(order.discountAmount),
      totalAmount: readNumber(order.totalAmount),
    });
    setCoupon({ ...EMPTY, input: code, appliedCode: code, percent, orderGstRate });
  }, []);

  const apply = useCallback(async () => {
    const code = coupon.input.trim().toUpperCase();
    setCoupon((current) => ({ ...current, error: '', success: '' }));
    if (!code) {
      setCoupon((current) => ({ ...current, error: 'Please enter a coupon code.' }));
      return;
    }
    if (!restaurantId) return;
    const checkOffline = () => {
      const found = checkCouponOffline(restaurantId, code);
      if (!found) {
        setCoupon((current) => ({ ...current, error: 'Invalid coupon or offline cache empty.' }));
        return;
      }
      setCoupon((current) => ({
        ...current,
        appliedCode: found.code,
        percent: readNumber(found.discountPercentage),
        success: `Coupon ${found.code} validated successfully offline!`,
      }));
    };
    if (!isOnline()) {
      checkOffline();
      return;
    }
    let answer: unknown;
    try {
      answer = (await couponApi.validate(code, restaurantId)).data;
    } catch (error) {
      // Only the service refuses a code; a check that got no answer is made against the copy.
      if (isNoAnswer(error)) {
        checkOffline();
        return;
      }
      setCoupon((current) => ({
        ...current,
        appliedCode: '',
        percent: 0,
        success: '',
        error: serviceReason(error) ?? 'Invalid coupon code.',
      }));
      return;
    }
    // Anything but the coupon is not the service's verdict either.
    if (!isValidCoupon(answer)) {
      checkOffline();
      return;
    }
    const valid = answer;
    setCoupon((current) => ({
      ...current,
      appliedCode: valid.code,
      percent: readNumber(valid.discountPercentage),
      error: '',
      success: `Coupon ${valid.code} applied successfully!`,
    }));
  }, [coupon.input, restaurantId]);

  return { coupon, type, apply, reset, fromOrder };
}
