import { describe, expect, it } from 'vitest';
import { amountOf, formatMoney, formatMoneyGrouped, formatWholeRupees } from '../../lib/money';

const junk: [string, unknown][] = [
  ['undefined', undefined],
  ['null', null],
  ['NaN', Number.NaN],
  ['Infinity', Number.POSITIVE_INFINITY],
  ['a word', 'abc'],
  ['an empty text', ''],
  ['an object', { amount: 5 }],
];

describe('amountOf', () => {
  it.each(junk)('%s counts as 0', (_name, value) => {
    expect(amountOf(value)).toBe(0);
  });
  it.each<[unknown, number]>([
    [12.5, 12.5],
    ['12.5', 12.5],
    [-3, -3],
  ])('%s reads as %s', (value, expected) => {
    expect(amountOf(value)).toBe(expected);
  });
});

describe('formatMoneyGrouped', () => {
  it.each<[unknown, string, string]>([
    [1234567.891, 'en-IN', '₹12,34,567.891'],
    [1234567.891, 'en-US', '₹1,234,567.891'],
    [1234567.891, 'de-DE', '₹1.234.567,891'],
    [0.12345, 'en-US', '₹0.123'],
    [100, 'en-US', '₹100'],
    [-0, 'en-US', '₹0'],
  ])('%s in %s is %s', (value, locale, expected) => {
    expect(formatMoneyGrouped(value, locale)).toBe(expected);
  });
  it.each(junk)('%s shows ₹0', (_name, value) => {
    expect(formatMoneyGrouped(value, 'en-US')).toBe('₹0');
  });
});

describe('formatWholeRupees', () => {
  it.each<[unknown, string]>([
    [249.5, '₹250'],
    [249.49, '₹249'],
    [250.5, '₹251'],
    [1234567.5, '₹1234568'],
    [-0.4, '₹0'],
    ['99.5', '₹100'],
  ])('%s is %s', (value, expected) => {
    expect(formatWholeRupees(value)).toBe(expected);
  });
  it.each(junk)('%s shows ₹0', (_name, value) => {
    expect(formatWholeRupees(value)).toBe('₹0');
  });
});

describe('formatMoney', () => {
  it('keeps two decimals for the screens that show them', () => {
    expect(formatMoney(amountOf('1234.5'))).toBe('₹1234.50');
    expect(formatMoney(amountOf(null))).toBe('₹0.00');
  });
});
