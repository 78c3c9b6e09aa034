// Whether a chosen file can be read as a menu spreadsheet, and its header and data rows when
// it can. A refused file comes with the message the user sees.
import { parseCsv } from './csvParse';
import { splitHeader, type CsvTable } from './menuImportRows';

export const MAX_CSV_BYTES = 5 * 1024 * 1024;

export const CSV_MESSAGES = {
  notCsv: 'Please select a valid CSV file.',
  tooLarge: 'This file is larger than 5MB. Please choose a smaller CSV file.',
  notText: 'This file is not a CSV text file. Save your spreadsheet as CSV (UTF-8) and try again.',
  empty: 'The uploaded CSV file is empty.',
  noData: 'The CSV file has a header row but no menu items under it.',
} as const;

export function tooManyCellsMessage(rowNumber: number, cells: number, headerCells: number): string {
  return (
    `Row ${rowNumber} has more cells than the header row (${cells} instead of ${headerCells}). ` +
    'Put cells that hold commas between double quotes.'
  );
}

/** The name test comes first and is exact: "MENU.CSV" is refused. */
export function checkCsvFile(file: { name: string; size: number }): string | null {
  if (!file.name.endsWith('.csv')) return CSV_MESSAGES.notCsv;
  if (file.size > MAX_CSV_BYTES) return CSV_MESSAGES.tooLarge;
  return null;
}

export type CsvEncoding = 'utf-8' | 'utf-16le' | 'utf-16be';

/** A leading byte-order mark selects UTF-8 or UTF-16 and is dropped; without one, UTF-8. */
export function decodeCsvBytes(bytes: Uint8Array): { text: string; encoding: CsvEncoding } {
  let encoding: CsvEncoding = 'utf-8';
  if (bytes[0] === 0xff && bytes[1] === 0xfe) encoding = 'utf-16le';
  else if (bytes[0] === 0xfe && bytes[1] === 0xff) encoding = 'utf-16be';
  // Invalid sequences become U+FFFD rather than failing the read.
  return { text: new TextDecoder(encoding).decode(bytes), encoding };
}

// Spreadsheet text never holds these; a file that does is binary (or UTF-16 without its mark).
const CONTROL_CHARACTER = /[\u0000-\u0008\u000e-\u001f]/;

export type CsvReading = { ok: true; table: CsvTable; encoding: CsvEncoding } | { ok: false; message: string };

export function readCsvBytes(bytes: Uint8Array): CsvReading {
  const { text, encoding } = decodeCsvBytes(bytes);
  if (CONTROL_CHARACTER.test(text)) return { ok: false, message: CSV_MESSAGES.notText };
  const parsed = parseCsv(text);
  if (parsed.length === 0) return { ok: false, message: CSV_MESSAGES.empty };
  const headerCells = parsed[0].length;
  for (let i = 1; i < parsed.length; i += 1) {
    const row = parsed[i];
    // Blank cells past the header (trailing commas) are harmless; a filled one would be lost.
    if (row.length > headerCells && row.slice(headerCells).some((cell) => cell.trim() !== '')) {
      return { ok: false, message: tooManyCellsMessage(i + 1, row.length, headerCells) };
    }
  }
  const table = splitHeader(parsed);
  if (table.rows.length === 0) return { ok: false, message: CSV_MESSAGES.noData };
  return { ok: true, table, encoding };
}
