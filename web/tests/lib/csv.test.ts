import { afterEach, describe, expect, it, vi } from 'vitest';
import { csvRow, csvText } from '../../lib/csv';
import { orderIdCell, tableCell } from '../../lib/orderCells';

describe('csvText', () => {
  it.each<[string, (string | number)[][], string]>([
    ['no rows at all', [], ''],
    ['a header alone ends without a line break', [['A', 'B']], '"A","B"'],
    ['rows joined by one LF', [['A'], ['1'], ['2']], '"A"\n"1"\n"2"'],
    ['an inner quote is doubled', [['say "hi"', '""']], '"say ""hi""",""""""'],
    ['commas, CR and LF stay inside the quotes', [['a,b', 'x\r\ny']], '"a,b","x\r\ny"'],
    ['an empty cell is two quotes', [['', 'x']], '"","x"'],
    [
      'amounts with two decimals, float noise and negatives included',
      [[100, 0.1 + 0.2, 12.5, -0, 1e-7, 10.450000000000001, -5, 0.125]],
      '"100.00","0.30","12.50","0.00","0.00","10.45","-5.00","0.13"',
    ],
    [
      'a text a spreadsheet would run as a formula gets a leading apostrophe',
      [['=1+1', '+1-2', '-3', '@SUM(A1)', '\tx', '\rx', '=HYPERLINK("http://x","click")']],
      `"'=1+1","'+1-2","'-3","'@SUM(A1)","'\tx","'\rx","'=HYPERLINK(""http://x"",""click"")"`,
    ],
    [
      'such a character later in the text, or a blank before it, changes nothing',
      [['a=1', ' =1', '1-2', 'x@y', '\nx']],
      '"a=1"," =1","1-2","x@y","\nx"',
    ],
  ])('%s', (_name, rows, expected) => {
    expect(csvText(rows.map(csvRow))).toBe(expected);
  });
});

describe('order cells', () => {
  it.each<[string, object, string]>([
    ['the bill number', { id: 'o-1', billNumber: 1042 }, '1042'],
    ['a text bill number', { id: 'o-1', billNumber: 'OFF-0042' }, 'OFF-0042'],
    ['the id when the bill number is 0', { id: 'o-1', billNumber: 0 }, 'o-1'],
    ['the id when the bill number is empty', { id: 'o-1', billNumber: '' }, 'o-1'],
    ['the id when the bill number is missing', { id: 'o-1' }, 'o-1'],
    ['the id when the bill number is null', { id: 'o-1', billNumber: null }, 'o-1'],
  ])('Order ID: %s', (_name, order, expected) => {
    expect(orderIdCell(order as never)).toBe(expected);
  });

  it.each<[string, object, string]>([
    ['the number', { table: { number: 'T4' } }, 'T4'],
    ['N/A without a table', {}, 'N/A'],
    ['N/A with a null table', { table: null }, 'N/A'],
    ['N/A with an empty number', { table: { number: '' } }, 'N/A'],
  ])('Table: %s', (_name, order, expected) => {
    expect(tableCell(order as never)).toBe(expected);
  });
});

describe('deliverCsv', () => {
  const w = window as unknown as Record<string, unknown>;
  afterEach(() => {
    delete w.__PLOVANI__;
    vi.restoreAllMocks();
  });

  async function load(globals: Record<string, unknown>) {
    Object.assign(w, globals);
    vi.resetModules();
    return import('../../lib/csvDelivery');
  }

  it.each<[unknown, string]>([
    [true, 'saved'],
    [false, 'not-saved'],
    [null, 'not-saved'],
  ])('in the desktop host an answer of %s means %s', async (answer, expected) => {
    const invoke = vi.fn(async () => answer);
    const { deliverCsv } = await load({ __PLOVANI__: { core: { invoke } } });
    expect(await deliverCsv('"a"', 'x.csv')).toBe(expected);
    expect(invoke).toHaveBeenCalledWith('save_csv_file', { content: '"a"', defaultName: 'x.csv' });
  });

  it('in a browser downloads the exact text as CSV under the file name', async () => {
    const { deliverCsv, CSV_MIME_TYPE } = await load({});
    const blobs: Blob[] = [];
    URL.createObjectURL = vi.fn((blob: Blob) => (blobs.push(blob), 'blob:x'));
    URL.revokeObjectURL = vi.fn();
    let clicked: HTMLAnchorElement | null = null;
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked = this;
    });
    expect(await deliverCsv('"a","₹"', 'orders.csv')).toBe('downloaded');
    expect(clicked!.download).toBe('orders.csv');
    expect(clicked!.href).toBe('blob:x');
    expect(blobs[0].type).toBe(CSV_MIME_TYPE);
    expect(await blobs[0].text()).toBe('"a","₹"');
    expect(document.querySelector('a')).toBeNull();
  });
});
