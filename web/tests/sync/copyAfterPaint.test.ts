import { describe, expect, it, vi } from 'vitest';
import { copySource, loadWithLocalCopy } from '../../sync/localCopies';

// Paints come when the test says so.
const paints: Array<() => void> = [];
vi.mock('../../lib/afterPaint', () => ({
  afterNextPaint: () => new Promise<void>((resolve) => paints.push(resolve)),
}));

const settle = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

describe('copies stored after the paint', () => {
  it('an answer drawn during an earlier answer\'s wait waits for a paint of its own', async () => {
    const sources = ['pos_categories_', 'pos_menu_items_'].map((prefix) =>
      copySource<string>(prefix as 'pos_categories_' | 'pos_menu_items_', async () => ({ data: `fresh ${prefix}` }), () => {}),
    );
    await loadWithLocalCopy({ restaurantId: 'r1', sources, variant: 'copy-only', failureText: 'Failed:', isOnline: () => true, log: console });
    expect(paints).toHaveLength(2);
    paints[0]();
    await settle();
    expect([localStorage.getItem('pos_categories_r1'), localStorage.getItem('pos_menu_items_r1')]).toEqual(['"fresh pos_categories_"', null]);
    paints[1]();
    await settle();
    expect(localStorage.getItem('pos_menu_items_r1')).toBe('"fresh pos_menu_items_"');
  });
});
