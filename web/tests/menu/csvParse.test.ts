import { describe, expect, it } from 'vitest';
import { parseCsv } from '../../lib/csvParse';

describe('parseCsv', () => {
  it.each<[string, string, string[][]]>([
    ['LF ends a row', 'a,b\nc,d', [['a', 'b'], ['c', 'd']]],
    ['CRLF is one line end', 'a,b\r\nc,d\r\n', [['a', 'b'], ['c', 'd']]],
    ['a lone CR ends a row', 'a\rb\rc', [['a'], ['b'], ['c']]],
    ['CR CR is two line ends', 'a\r\rb', [['a'], [''], ['b']]],
    ['a line end after the last line adds no row', 'a,b\n', [['a', 'b']]],
    ['a blank line gives one empty cell', 'a\n\nb', [['a'], [''], ['b']]],
    ['a line of commas keeps its empty cells', 'a\n,,\nb', [['a'], ['', '', ''], ['b']]],
    ['a blank first line is a row too', '\nName\nPizza', [[''], ['Name'], ['Pizza']]],
    ['a quoted line end stays in the cell', '"two\nlines",x\r\ny', [['two\nlines', 'x'], ['y']]],
    ['a quoted CRLF stays whole', '"a\r\nb"', [['a\r\nb']]],
    ['a quoted comma stays in the cell', '"1,299.50",x', [['1,299.50', 'x']]],
    ['doubled quotes inside quotes give one', '"say ""hi""",x', [['say "hi"', 'x']]],
    ['a quote mid-cell opens a quoted stretch', 'ab"c,d"e,f', [['abc,de', 'f']]],
    ['doubled quotes outside quotes vanish', 'a""b,c', [['ab', 'c']]],
    ['an open quote takes the rest of the text', 'a,"b\nc,d', [['a', 'b\nc,d']]],
    ['nothing is trimmed', ' a , b \n', [[' a ', ' b ']]],
    ['rows may differ in length', 'a,b,c\nd', [['a', 'b', 'c'], ['d']]],
    ['a lone comma gives two empty cells', ',', [['', '']]],
    ['an empty text gives no row', '', []],
    ['a lone line end gives one row of one empty cell', '\n', [['']]],
    ['a lone quoted empty cell gives no row', '""', []],
    ['a trailing comma keeps its empty cell', 'a,\n', [['a', '']]],
  ])('%s', (_, text, rows) => {
    expect(parseCsv(text)).toEqual(rows);
  });
});
