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

/** Rows with a name are imported; the price is always a number, so the name alone decides. */
export function validImportRows(rows: readonly ImportRow[]): ImportRow[] {
  return rows.filter((row) => row.name !== '');
}

/** The three targets without which the import cannot start. */
export function canImport(mapping: ColumnMapping): boolean {
  return mapping.name !== '' && mapping.price !== '' && mapping.category !== '';
}

export interface CsvTable {
  columns: string[];
  rows: string[][];
}

/** The header's cells, trimmed, and the later rows that hold more than white space. */
export function splitHeader(parsed: readonly string[][]): CsvTable {
  const [header = [], ...rest] = parsed;
  return {
    columns: header.map((cell) => cell.trim()),
    rows: rest.filter((row) => row.some((cell) => cell.trim() !== '')),
  };
}
