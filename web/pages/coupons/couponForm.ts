// The coupon screen's checks and list rules, kept apart from its component.
import type { Coupon } from '../../lib/types';

export type CouponFormCheck =
  | { ok: true; code: string; discountPercentage: number }
  | { ok: false; error: string };

export const CODE_REQUIRED = 'Coupon code is required.';
export const PERCENTAGE_OUT_OF_RANGE = 'Discount must be a number between 1 and 100.';

/** The cleaned code and the percentage as a number, or the message the dialog shows. */
export function checkCouponForm(codeText: string, percentageText: string): CouponFormCheck {
  const code = codeText.trim().toUpperCase();
  if (code === '') return { ok: false, error: CODE_REQUIRED };
  const discountPercentage = Number.parseFloat(percentageText);
  if (Number.isNaN(discountPercentage) || discountPercentage <= 0 || discountPercentage > 100) {
    return { ok: false, error: PERCENTAGE_OUT_OF_RANGE };
  }
  return { ok: true, code, discountPercentage };
}

/** The service's own refusal of a code already in use, for a coupon made without a connection. */
export function duplicateCodeError(coupons: unknown, code: string): string | null {
  if (!Array.isArray(coupons)) return null;
  const wanted = code.toUpperCase();
  const taken = (coupons as Coupon[]).some((coupon) => String(coupon?.code ?? '').toUpperCase() === wanted);
  return taken ? `Coupon code ${wanted} already exists` : null;
}

/** Coupons whose code holds the search text, case aside; the search is not trimmed. */
export function visibleCoupons(coupons: ReadonlyArray<Coupon>, search: string): Coupon[] {
  const needle = search.toLowerCase();
  return coupons.filter((coupon) => String(coupon.code ?? '').toLowerCase().includes(needle));
}

/** A coupon made without a connection, as the copy and the order screen's check hold it. */
export function offlineCoupon(
  id: string,
  code: string,
  discountPercentage: number,
  restaurantId: string,
  now: Date,
): Coupon {
  const stamp = now.toISOString();
  return { id, code, discountPercentage, restaurantId, isActive: true, createdAt: stamp, updatedAt: stamp };
}
