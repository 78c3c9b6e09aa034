// The CSV text of every export the web application writes: each cell quoted, an inner
// quote doubled and nothing else escaped, cells joined by ",", rows by one LF, no line
// break at the end and no byte-order mark.

export type CsvValue = string | number;

export function csvCell(value: CsvValue): string {
  const text = typeof value === 'number' ? csvNumber(value) : value;
  return `"${text.replaceAll('"', '""')}"`;
}

export function csvText(rows: ReadonlyArray<ReadonlyArray<CsvValue>>): string {
  return rows.map((row) => row.map(csvCell).join(',')).join('\n');
}

/** The shortest decimal form that reads back as the same number: 100 stays "100". */
export function csvNumber(value: number): string {
  return String(value);
}
