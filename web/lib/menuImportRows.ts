// From the rows of a menu spreadsheet to import rows: the header's columns, which column
// feeds which field, and how each cell is read.

export const IMPORT_TARGETS = ['name', 'category', 'price', 'image', 'description', 'isAvailable'] as const;
export type ImportTarget = (typeof IMPORT_TARGETS)[number];

/** Each target names a column by its header text; an empty text leaves it unmapped. */
export type ColumnMapping = Record<ImportTarget, string>;

export const UNMAPPED: ColumnMapping = { name: '', category: '', price: '', image: '', description: '', isAvailable: '' };

export interface ImportRow {
  name: string;
  price: number;
  category: string;
  image: string;
  description: string;
  isAvailable: boolean;
}

export const DEFAULT_CATEGORY = 'General';
export const DEFAULT_IMAGE = '🍕';

const HEADER_WORDS: Record<ImportTarget, readonly string[]> = {
  name: ['name', 'item', 'title', 'dish'],
  category: ['category', 'type', 'group', 'section'],
  price: ['price', 'cost', 'rate', 'amount'],
  image: ['emoji', 'icon', 'image', 'pic'],
  description: ['desc', 'details', 'info', 'about'],
  isAvailable: ['avail', 'active', 'status', 'show'],
};

/** Each target takes the first column whose header holds one of its words, case aside. */
export function autoMapColumns(columns: readonly string[]): ColumnMapping {
  const lower = columns.map((column) => column.toLowerCase());
  const mapping = { ...UNMAPPED };
  for (const target of IMPORT_TARGETS) {
    const index = lower.findIndex((header) => HEADER_WORDS[target].some((word) => header.includes(word)));
    if (index !== -1) mapping[target] = columns[index];
  }
  return mapping;
}

// A currency word before the amount ("Rs. 250", "INR 250") is not part of the number: its
// point would otherwise turn 250 into .250.
const LEADING_WORD = /^\s*\p{L}+\.?/u;
const LEADING_NUMBER = /^(?:\d+\.?\d*|\.\d+)/;

/** A price cell as a number: digits and points only, the longest leading decimal; 0 when none. */
export function readPriceCell(cell: string): number {
  const kept = cell.replace(LEADING_WORD, '').replace(/[^0-9.]/g, '');
  const match = LEADING_NUMBER.exec(kept);
  return match ? Number(match[0]) : 0;
}

const HIDDEN_WORDS = new Set(['false', 'no', '0', 'hidden']);

/** Only a few words hide an item; anything else, an empty cell included, leaves it available. */
export function readAvailabilityCell(cell: string): boolean {
  return !HIDDEN_WORDS.has(cell.trim().toLowerCase());
}

/** The cells of one target in a data row: by the first column bearing the mapped header. */
function cellOf(row: readonly string[], columns: readonly string[], header: string): string | null {
  if (header === '') return null;
  const index = columns.indexOf(header);
  return index === -1 ? '' : (row[index] ?? '');
}

export function toImportRow(row: readonly string[], columns: readonly string[], mapping: ColumnMapping): ImportRow {
  const cell = (target: ImportTarget) => cellOf(row, columns, mapping[target]);
  const name = cell('name');
  const price = cell('price');
  const category = cell('category');
  const image = cell('image');
  const description = cell('description');
  const available = cell('isAvailable');
  return {
    name: name === null ? '' : name.trim(),
    price: price === null ? 0 : readPriceCell(price),
    category: category === null ? DEFAULT_CATEGORY : category.trim(),
    image: image === null ? DEFAULT_IMAGE : image.trim(),
    description: description === null ? '' : description.trim(),
    isAvailable: available === null ? true : readAvailabilityCell(available),
  };
}

export interface SheetImportRow {
  row: ImportRow;
  sheetRow: number;
}

/**
 * Rows with a name are imported, each with its sheet row, by which every refusal names it;
 * the price is always a number, so the name alone decides.
 */
export function validImportRows(rows: readonly ImportRow[], sheetRows: readonly number[]): SheetImportRow[] {
  return rows.flatMap((row, index) => (row.name === '' ? [] : [{ row, sheetRow: sheetRows[index] }]));
}

/** The three targets without which the import cannot start. */
export function canImport(mapping: ColumnMapping): boolean {
  return mapping.name !== '' && mapping.price !== '' && mapping.category !== '';
}

export interface CsvTable {
  columns: string[];
  rows: string[][];
  /** The sheet row of each data row, the header being row 1, as a spreadsheet numbers them. */
  sheetRows: number[];
}

/** The header's cells, trimmed, and the later rows that hold more than white space. */
export function splitHeader(parsed: readonly string[][]): CsvTable {
  const [header = []] = parsed;
  const rows: string[][] = [];
  const sheetRows: number[] = [];
  parsed.forEach((row, index) => {
    if (index > 0 && row.some((cell) => cell.trim() !== '')) {
      rows.push(row);
      sheetRows.push(index + 1);
    }
  });
  return { columns: header.map((cell) => cell.trim()), rows, sheetRows };
}

const ASCII_BLANKS = ' \t\n\v\f\r';

/**
 * What two category names must share to be one category, here and in the service's import:
 * the name without the ASCII blanks at its ends, each letter in its simple lower case.
 */
export function categoryKey(name: string): string {
  let start = 0;
  let end = name.length;
  while (start < end && ASCII_BLANKS.includes(name[start])) start += 1;
  while (end > start && ASCII_BLANKS.includes(name[end - 1])) end -= 1;
  let key = '';
  // One letter at a time gives the simple mapping ("İ" → "i", a final "Σ" → "σ"), as the service has it.
  for (const letter of name.slice(start, end)) key += String.fromCodePoint(letter.toLowerCase().codePointAt(0)!);
  return key;
}

/** The most items one import (and one bulk deletion) may hold: the service's bound. */
export const MAX_IMPORT_ITEMS = 5000;

export function tooManyItemsMessage(count: number): string {
  return (
    `This file holds ${count} menu items; one import takes at most ${MAX_IMPORT_ITEMS}. ` +
    `Split it into files of at most ${MAX_IMPORT_ITEMS} rows and import each of them.`
  );
}

const PRICE_LIMIT = 10_000_000;

// The service's bounds for an imported item's texts, in characters (code points).
const TEXT_BOUNDS: ReadonlyArray<{ field: 'name' | 'category' | 'image' | 'description'; label: string; max: number; multiline: boolean }> = [
  { field: 'name', label: 'the item name', max: 200, multiline: false },
  { field: 'category', label: 'the category', max: 200, multiline: false },
  { field: 'image', label: 'the image', max: 2048, multiline: false },
  { field: 'description', label: 'the description', max: 1000, multiline: true },
];

// C0 controls, DEL and C1 controls; line breaks and tabs are kept apart for descriptions.
const CONTROL = /[\u0000-\u0008\u000b\u000c\u000e-\u001f\u007f-\u009f]/;
const LINE_BREAK_OR_TAB = /[\t\n\r]/;

/** Why the service would refuse this row, or null when it takes it. */
export function importRowProblem(row: ImportRow): string | null {
  for (const { field, label, max, multiline } of TEXT_BOUNDS) {
    const text = row[field];
    if (CONTROL.test(text) || (!multiline && LINE_BREAK_OR_TAB.test(text))) {
      return `${label} holds a line break or another control character`;
    }
    const length = [...text].length;
    if (length > max) return `${label} is longer than ${max} characters (${length})`;
  }
  if (!(row.price < PRICE_LIMIT)) return 'the price must be below 10,000,000';
  return null;
}

/** "Row 7: the item name is longer than 200 characters (212)", one per row the service would refuse. */
export function importProblems(rows: readonly SheetImportRow[]): string[] {
  const problems: string[] = [];
  for (const { row, sheetRow } of rows) {
    const problem = importRowProblem(row);
    if (problem) problems.push(`Row ${sheetRow}: ${problem}`);
  }
  return problems;
}
