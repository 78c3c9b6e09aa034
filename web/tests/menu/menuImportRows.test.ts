import { describe, expect, it } from 'vitest';
import {
  autoMapColumns,
  canImport,
  readAvailabilityCell,
  readPriceCell,
  toImportRow,
  UNMAPPED,
  validImportRows,
  type ColumnMapping,
} from '../../lib/menuImportRows';

describe('price cells', () => {
  it.each<[string, number]>([
    ['₹1,299.50', 1299.5],
    ['Rs. 250', 250],
    ['Rs.250', 250],
    ['INR 250', 250],
    ['inr. 99.90', 99.9],
    ['-40', 40],
    ['12.5.1', 12.5],
    ['12.', 12],
    ['.5', 0.5],
    ['₹.5', 0.5],
    ['free', 0],
    ['', 0],
    ['.', 0],
    ['  399.00 ', 399],
    ['250 Rs.', 250],
    ['$ 1,000', 1000],
  ])('%j gives %d', (cell, price) => {
    expect(readPriceCell(cell)).toBe(price);
  });
});

describe('availability cells', () => {
  it.each<[string, boolean]>([
    ['No', false],
    ['HIDDEN', false],
    ['0', false],
    ['false', false],
    ['  no  ', false],
    [' False\t', false],
    ['yes', true],
    ['off', true],
    ['', true],
    ['true', true],
    ['nope', true],
  ])('%j gives %s', (cell, available) => {
    expect(readAvailabilityCell(cell)).toBe(available);
  });
});

describe('autoMapColumns', () => {
  it.each<[string, string[], Partial<ColumnMapping>]>([
    [
      'the template',
      ['Item Name', 'Category', 'Price', 'Emoji', 'Description', 'Available'],
      { name: 'Item Name', category: 'Category', price: 'Price', image: 'Emoji', description: 'Description', isAvailable: 'Available' },
    ],
    ['one column may feed several targets', ['Item Price', 'Name'], { name: 'Item Price', price: 'Item Price' }],
    ['a word anywhere in the header, case aside', ['Spicy Level', 'DISH', 'COST (INR)'], { image: 'Spicy Level', name: 'DISH', price: 'COST (INR)' }],
    ['the first match from the left wins', ['Icon', 'Picture'], { image: 'Icon' }],
    ['other words', ['Title', 'Section', 'Rate', 'Pic', 'About', 'Show on menu'], {
      name: 'Title', category: 'Section', price: 'Rate', image: 'Pic', description: 'About', isAvailable: 'Show on menu',
    }],
    ['nothing matches', ['Foo', 'Bar', ''], {}],
  ])('%s', (_, columns, expected) => {
    expect(autoMapColumns(columns)).toEqual({ ...UNMAPPED, ...expected });
  });
});

describe('toImportRow', () => {
  const columns = ['Name', 'Price', 'Category', 'Emoji', 'Notes', 'Status'];
  const mapped: ColumnMapping = { name: 'Name', price: 'Price', category: 'Category', image: 'Emoji', description: 'Notes', isAvailable: 'Status' };

  it.each<[string, string[], ColumnMapping, object]>([
    [
      'every cell trimmed and read',
      ['  Paneer ', 'Rs. 250', ' Starters ', ' 🧀 ', ' Smoky ', ' hidden '],
      mapped,
      { name: 'Paneer', price: 250, category: 'Starters', image: '🧀', description: 'Smoky', isAvailable: false },
    ],
    [
      'a short row reads its missing cells as empty',
      ['Tea'],
      mapped,
      { name: 'Tea', price: 0, category: '', image: '', description: '', isAvailable: true },
    ],
    [
      'unmapped targets take their defaults',
      ['Tea', '20'],
      { ...UNMAPPED, name: 'Name', price: 'Price' },
      { name: 'Tea', price: 20, category: 'General', image: '🍕', description: '', isAvailable: true },
    ],
  ])('%s', (_, row, mapping, expected) => {
    expect(toImportRow(row, columns, mapping)).toEqual(expected);
  });

  it('of two columns with the same header only the first feeds a target', () => {
    expect(toImportRow(['first', 'second'], ['Name', 'Name'], { ...UNMAPPED, name: 'Name' }).name).toBe('first');
  });

  it('a row without a name is not valid, whatever its price', () => {
    const rows = [['', '10'], ['Tea', 'free']].map((row) => toImportRow(row, columns, mapped));
    expect(validImportRows(rows).map((row) => row.name)).toEqual(['Tea']);
  });

  it('the import needs name, price and category mapped', () => {
    expect(canImport(mapped)).toBe(true);
    expect(canImport({ ...mapped, category: '' })).toBe(false);
    expect(canImport({ ...UNMAPPED, name: 'a', price: 'b', category: 'c' })).toBe(true);
  });
});
