// The menu import's own CSV reader. Its quirks are deliberate: files made by hand rely on them
// (a quote inside an unquoted cell opens a quoted stretch, nothing is trimmed, rows may differ
// in length).

const QUOTE = 34;
const COMMA = 44;
const CR = 13;
const LF = 10;

/** Splits CSV text into rows of cell texts. */
export function parseCsv(text: string): string[][] {
  const rows: string[][] = [];
  let row: string[] = [];
  let cell = '';
  let quoting = false;
  // Plain characters are copied in stretches rather than one by one.
  let start = 0;

  const length = text.length;
  for (let i = 0; i < length; i += 1) {
    const c = text.charCodeAt(i);
    if (c === QUOTE) {
      cell += text.slice(start, i);
      if (quoting && text.charCodeAt(i + 1) === QUOTE) {
        cell += '"';
        i += 1;
      } else {
        quoting = !quoting;
      }
      start = i + 1;
    } else if (quoting) {
      continue;
    } else if (c === COMMA) {
      row.push(cell + text.slice(start, i));
      cell = '';
      start = i + 1;
    } else if (c === CR || c === LF) {
      row.push(cell + text.slice(start, i));
      rows.push(row);
      row = [];
      cell = '';
      if (c === CR && text.charCodeAt(i + 1) === LF) i += 1;
      start = i + 1;
    }
  }
  row.push(cell + text.slice(start));
  if (row.length > 1 || row[0] !== '') rows.push(row);
  return rows;
}
