import { describe, expect, it } from 'vitest';
import { offlineTable, transferCandidates } from '../../lib/tables';
import type { Table } from '../../lib/types';

const table = (id: string, status: string): Table => ({ id, number: id, status: status as Table['status'] });

describe('transferCandidates', () => {
  const floor = [table('a', 'EMPTY'), table('b', 'OCCUPIED'), table('c', 'EMPTY'), table('d', 'RESERVED'), table('e', 'EMPTY')];

  it.each([
    { selected: 'a', expected: ['c', 'e'] },
    { selected: 'b', expected: ['a', 'c', 'e'] },
    { selected: undefined, expected: ['a', 'c', 'e'] },
  ])('from $selected: only the other EMPTY tables, in list order', ({ selected, expected }) => {
    expect(transferCandidates(floor, selected).map((t) => t.id)).toEqual(expected);
  });
});

describe('offlineTable', () => {
  it('keeps the label exactly as typed and starts free, dated now', () => {
    const now = new Date('2026-03-01T10:20:30.000Z');
    expect(offlineTable('u-1', '  T 5 ', 6, 'r-1', now)).toEqual({
      id: 'u-1',
      number: '  T 5 ',
      capacity: 6,
      restaurantId: 'r-1',
      status: 'EMPTY',
      currentOrderId: null,
      createdAt: '2026-03-01T10:20:30.000Z',
      updatedAt: '2026-03-01T10:20:30.000Z',
    });
  });
});
