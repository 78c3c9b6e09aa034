import { describe, expect, it } from 'vitest';
import { exportProgressText } from '../../lib/exportProgress';

describe('what a running export shows', () => {
  it.each<[string, { read: number; total: number | null } | null, string | null]>([
    ['nothing before the first page', null, null],
    ['nothing when one page holds the whole list', { read: 1500, total: 1500 }, null],
    ['the count of a longer list', { read: 2000, total: 150000 }, 'Reading orders… 2,000 of 150,000'],
    ['never more than the list holds', { read: 150010, total: 150000 }, 'Reading orders… 150,000 of 150,000'],
    ['what was read, from a service that gave no count', { read: 4000, total: null }, 'Reading orders… 4,000'],
    ['nothing for a short read without a count', { read: 10, total: null }, null],
  ])('%s', (_name, at, text) => {
    expect(exportProgressText(at, 2000)).toBe(text);
  });
});
