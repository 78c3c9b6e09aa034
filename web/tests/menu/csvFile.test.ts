import { describe, expect, it } from 'vitest';
import { checkCsvFile, CSV_MESSAGES, MAX_CSV_BYTES, readCsvBytes, tooManyCellsMessage } from '../../lib/csvFile';
import { autoMapColumns, toImportRow } from '../../lib/menuImportRows';
import { MENU_TEMPLATE_TEXT } from '../../lib/menuTemplate';

const utf8 = (text: string) => new TextEncoder().encode(text);
const bytes = (...parts: Array<number[] | Uint8Array>) => Uint8Array.from(parts.flatMap((part) => [...part]));
function utf16(text: string, littleEndian: boolean): number[] {
  const out: number[] = [];
  for (let i = 0; i < text.length; i += 1) {
    const unit = text.charCodeAt(i);
    out.push(...(littleEndian ? [unit & 0xff, unit >> 8] : [unit >> 8, unit & 0xff]));
  }
  return out;
}

describe('the template', () => {
  const encoded = utf8(MENU_TEMPLATE_TEXT);

  it('is 428 bytes of UTF-8 without a byte-order mark or a final line end', () => {
    expect(encoded.length).toBe(428);
    expect([...encoded.slice(0, 3)]).not.toEqual([0xef, 0xbb, 0xbf]);
    expect(MENU_TEMPLATE_TEXT.split('\n')).toHaveLength(6);
    expect(MENU_TEMPLATE_TEXT.endsWith('true')).toBe(true);
    expect(MENU_TEMPLATE_TEXT).not.toContain('\r');
  });

  it('carries the five emojis in row order', () => {
    const emojis = MENU_TEMPLATE_TEXT.split('\n').slice(1).map((line) => line.split(',')[3].codePointAt(0));
    expect(emojis).toEqual([0x1f355, 0x1f354, 0x1f35f, 0x1f96d, 0x1f370]);
  });

  it('imports as it stands: five available rows mapped to all six targets', () => {
    const read = readCsvBytes(encoded);
    if (!read.ok) throw new Error(read.message);
    const mapping = autoMapColumns(read.table.columns);
    expect(Object.values(mapping)).toEqual(['Item Name', 'Category', 'Price', 'Emoji', 'Description', 'Available']);
    const rows = read.table.rows.map((row) => toImportRow(row, read.table.columns, mapping));
    expect(rows.map((row) => [row.category, row.price, row.isAvailable])).toEqual([
      ['Pizza', 399, true],
      ['Burgers', 149, true],
      ['Snacks', 99, true],
      ['Beverages', 129, true],
      ['Desserts', 179, true],
    ]);
    expect(rows[0].description).toBe('Classic cheese pizza with fresh basil');
  });
});

describe('checkCsvFile', () => {
  it.each<[string, number, string | null]>([
    ['menu.csv', 10, null],
    ['MENU.CSV', 10, CSV_MESSAGES.notCsv],
    ['menu.xlsx', 10, CSV_MESSAGES.notCsv],
    ['menu.csv.txt', 10, CSV_MESSAGES.notCsv],
    ['big.csv', MAX_CSV_BYTES, null],
    ['big.csv', MAX_CSV_BYTES + 1, CSV_MESSAGES.tooLarge],
  ])('%s of %d bytes', (name, size, message) => {
    expect(checkCsvFile({ name, size })).toBe(message);
  });
});

describe('readCsvBytes', () => {
  const header = 'Name,Price\n';

  it.each<[string, Uint8Array, string]>([
    ['an empty file', new Uint8Array(), CSV_MESSAGES.empty],
    ['a byte-order mark alone', bytes([0xef, 0xbb, 0xbf]), CSV_MESSAGES.empty],
    ['a header without data', utf8('Name,Price'), CSV_MESSAGES.noData],
    ['a header followed by blank lines only', utf8('Name,Price\n\n , \n'), CSV_MESSAGES.noData],
    ['a PNG image', bytes([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0x0d, 0x49, 0x48]), CSV_MESSAGES.notText],
    ['a zipped workbook', bytes(utf8('PK'), [3, 4, 20, 0, 6, 0]), CSV_MESSAGES.notText],
    ['UTF-16 without its mark', bytes(utf16('Name,Price\nTea,20', true)), CSV_MESSAGES.notText],
    ['a row with more cells than the header', utf8(`${header}Tea,20\nPaneer Tikka,1,299.50\n`), tooManyCellsMessage(3, 3, 2)],
  ])('%s is refused', (_, file, message) => {
    expect(readCsvBytes(file)).toEqual({ ok: false, message });
  });

  it.each<[string, Uint8Array, string]>([
    ['UTF-8', utf8(`${header}Chai ☕,20`), 'utf-8'],
    ['UTF-8 with a byte-order mark', bytes([0xef, 0xbb, 0xbf], utf8(`${header}Chai ☕,20`)), 'utf-8'],
    ['UTF-16 LE with its mark', bytes([0xff, 0xfe], utf16(`${header}Chai ☕,20`, true)), 'utf-16le'],
    ['UTF-16 BE with its mark', bytes([0xfe, 0xff], utf16(`${header}Chai ☕,20`, false)), 'utf-16be'],
  ])('%s is read, the mark not part of the first header', (_, file, encoding) => {
    expect(readCsvBytes(file)).toEqual({ ok: true, encoding, table: { columns: ['Name', 'Price'], rows: [['Chai ☕', '20']], sheetRows: [2] } });
  });

  it('keeps data rows only, each with its sheet row, trims the header and accepts blank cells past it', () => {
    // A line break inside quotes stays in its cell, so that record is one sheet row, as a spreadsheet shows it.
    const read = readCsvBytes(utf8(' Name , Price \r\n\r\nTea,20,,\r\n,,\r\n"Pav,\nBhaji",80\r\nDal,60'));
    expect(read).toEqual({
      ok: true,
      encoding: 'utf-8',
      table: {
        columns: ['Name', 'Price'],
        rows: [['Tea', '20', '', ''], ['Pav,\nBhaji', '80'], ['Dal', '60']],
        sheetRows: [3, 5, 6],
      },
    });
  });

  it('reads invalid UTF-8 as replacement characters rather than refusing the file', () => {
    const read = readCsvBytes(bytes(utf8(`${header}Caf`), [0xe9], utf8(',20')));
    expect(read.ok && read.table.rows).toEqual([['Caf\uFFFD', '20']]);
  });
});
