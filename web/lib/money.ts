// Money display shared by the bills and the order, floor, menu and dashboard screens.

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

/** "₹" directly followed by the amount with two decimals and no grouping. */
export function formatMoney(amount: number): string {
  return `₹${twoDecimals(amount)}`;
}

/** A discount line: "- ₹25.00". */
export function formatDiscount(amount: number): string {
  return `- ${formatMoney(amount)}`;
}
