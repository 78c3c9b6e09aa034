// Money display: two decimals on the bills and the order, floor, menu and dashboard screens;
// grouped with at most three decimals on the report screens.

/**
 * Two decimals from the exact double value, an exact tie going up: 0.125 → "0.13",
 * 1.005 (stored just below) → "1.00". `toFixed` applies exactly this rule to the
 * stored value, so no scaling by 100 happens here (that would add its own error).
 */
export function twoDecimals(amount: number): string {
  if (!Number.isFinite(amount)) return '0.00';
  const text = amount.toFixed(2);
  // A tiny negative left over from a subtraction must not show as "-0.00".
  return text === '-0.00' ? '0.00' : text;
}

/**
 * The whole paise of an amount in rupees, by the rule `twoDecimals` shows it: from the exact
 * double value, an exact tie going up (1.115, stored just below, is 111 paise, where
 * `Math.round(1.115 * 100)` gives 112). Negative amounts and anything not finite are 0.
 */
export function paiseOf(amount: number): number {
  if (!(amount > 0) || !Number.isFinite(amount)) return 0;
  // Beyond 1e21 `toFixed` writes an exponent; such an amount has no paise left to round.
  if (amount >= 1e21) return amount * 100;
  return Number(amount.toFixed(2).replace('.', ''));
}

/** "₹" directly followed by the amount with two decimals and no grouping. */
export function formatMoney(amount: number): string {
  return `₹${twoDecimals(amount)}`;
}

/** A discount line: "- ₹25.00". */
export function formatDiscount(amount: number): string {
  return `- ${formatMoney(amount)}`;
}

/**
 * A service amount as a number: a numeric text as its number; missing, null or anything
 * that is not a finite number as 0, so no screen or export ever shows "NaN" or "null".
 */
export function amountOf(value: unknown): number {
  if (typeof value === 'number') return Number.isFinite(value) ? value : 0;
  if (typeof value === 'string' && value.trim() !== '') {
    const parsed = Number(value);
    return Number.isFinite(parsed) ? parsed : 0;
  }
  return 0;
}

/**
 * "₹" and the amount with the locale's digit grouping and at most three decimals, as the
 * report screens show it; `locales` defaults to the web view's own.
 */
export function formatMoneyGrouped(value: unknown, locales?: Intl.LocalesArgument): string {
  // `|| 0` keeps a negative zero from showing as "-0".
  const text = (amountOf(value) || 0).toLocaleString(locales, { maximumFractionDigits: 3 });
  return `₹${text}`;
}

/** "₹" and the amount in whole rupees, halves upwards, without grouping: 249.5 → "₹250". */
export function formatWholeRupees(value: unknown): string {
  return `₹${Math.round(amountOf(value)) || 0}`;
}
