import type { CSSProperties } from 'react';

// The type size of a figure card's value, kept on one line: long amounts step down a size, and
// any amount shrinks to the width of its box (an element marked `@container`) instead of
// breaking in the middle of the number.
export function figureSize(value: string, sizesRem: readonly [number, number, number] = [1.875, 1.5, 1.25]): CSSProperties {
  const length = Math.max(1, Array.from(value).length);
  const largest = length <= 9 ? sizesRem[0] : length <= 13 ? sizesRem[1] : sizesRem[2];
  // A bold digit is a little over half an em wide; 0.62 em leaves room for "₹" and grouping.
  return { fontSize: `min(${largest}rem, ${(100 / (length * 0.62)).toFixed(2)}cqi)`, lineHeight: 1.25 };
}
