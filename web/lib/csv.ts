// The CSV text of every export the web application writes: each cell quoted, an inner
// quote doubled, cells joined by ",", rows by one LF, no line break at the end and no
// byte-order mark. A text cell that a spreadsheet would run as a formula is defused.
import { twoDecimals } from './money';

/** A text cell, or an amount (written with two decimals, as the bill shows it). */
export type CsvValue = string | number;

// What makes a spreadsheet read a cell as a formula (or, with tab and CR, hide that it is one).
const FORMULA_START = /^[=+\-@\t\r]/;

/** A leading apostrophe keeps the text as text; the spreadsheet shows it without the apostrophe. */
export function defuseFormula(text: string): string {
  return FORMULA_START.test(text) ? `'${text}` : text;
}

export function csvCell(value: CsvValue): string {
  const text = typeof value === 'number' ? twoDecimals(value) : defuseFormula(value);
  return `"${text.replaceAll('"', '""')}"`;
}

export function csvRow(row: ReadonlyArray<CsvValue>): string {
  return row.map(csvCell).join(',');
}

/** The file's text from rows already written by `csvRow`, so a long export holds each row as text only. */
export function csvText(lines: ReadonlyArray<string>): string {
  return lines.join('\n');
}

