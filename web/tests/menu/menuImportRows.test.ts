import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import {
  autoMapColumns,
  canImport,
  categoryKey,
  importProblems,
  importRowProblem,
  readAvailabilityCell,
  readPriceCell,
  toImportRow,
  UNMAPPED,
  validImportRows,
  type ColumnMapping,
  type ImportRow,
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

  it('a row without a name is not valid, whatever its price; a valid one keeps its sheet row', () => {
    const rows = [['', '10'], ['Tea', 'free']].map((row) => toImportRow(row, columns, mapped));
    expect(validImportRows(rows, [2, 4]).map(({ row, sheetRow }) => [row.name, sheetRow])).toEqual([['Tea', 4]]);
  });

  it('the import needs name, price and category mapped', () => {
    expect(canImport(mapped)).toBe(true);
    expect(canImport({ ...mapped, category: '' })).toBe(false);
    expect(canImport({ ...UNMAPPED, name: 'a', price: 'b', category: 'c' })).toBe(true);
  });
});

describe('the service bounds, checked before anything is sent or queued', () => {
  const row = (fields: Partial<ImportRow>): ImportRow => ({
    name: 'Tea',
    price: 20,
    category: 'Drinks',
    image: '☕',
    description: '',
    isAvailable: true,
    ...fields,
  });
  const address = `https://img.example/${'p'.repeat(2000)}.png`;

  it.each<[string, Partial<ImportRow>, string | null]>([
    ['a row at every bound', { name: 'क'.repeat(200), category: 'c'.repeat(200), image: address, description: 'd\n'.repeat(500), price: 9999999.99 }, null],
    ['a line break in the name', { name: 'Soup\nof the day' }, 'the item name holds a line break or another control character'],
    ['a tab in the category', { category: 'Hot\tDrinks' }, 'the category holds a line break or another control character'],
    ['a C1 control in the image', { image: 'a\u0085' }, 'the image holds a line break or another control character'],
    ['a NUL in the description', { description: 'a\u0000b' }, 'the description holds a line break or another control character'],
    ['a name over 200 characters', { name: 'क'.repeat(201) }, 'the item name is longer than 200 characters (201)'],
    ['a category over 200 characters', { category: 'c'.repeat(250) }, 'the category is longer than 200 characters (250)'],
    ['an image over 2048 characters', { image: address + address }, `the image is longer than 2048 characters (${2 * address.length})`],
    ['a description over 1000 characters', { description: 'd'.repeat(1001) }, 'the description is longer than 1000 characters (1001)'],
    ['a price of ten million', { price: 10_000_000 }, 'the price must be below 10,000,000'],
  ])('%s', (_, fields, problem) => {
    expect(importRowProblem(row(fields))).toBe(problem);
  });

  it('names each refused row by its sheet row', () => {
    const rows = [
      { row: row({}), sheetRow: 2 },
      { row: row({ name: 'A\nB' }), sheetRow: 3 },
      { row: row({ price: 1e9 }), sheetRow: 7 },
    ];
    expect(importProblems(rows)).toEqual([
      'Row 3: the item name holds a line break or another control character',
      'Row 7: the price must be below 10,000,000',
    ]);
  });
});

// The table the service's own test reads, so the offline and the online import key categories alike.
describe('category keys', () => {
  const tablePath = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../backoffice/tests/data/category_keys.json');
  const table = JSON.parse(readFileSync(tablePath, 'utf8')) as { cases: Array<{ name: string; key: string }> };

  it.each(table.cases)('$name → $key', ({ name, key }) => {
    expect(categoryKey(name)).toBe(key);
  });
});
