import { waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import {
  checkCouponOffline,
  copySource,
  itemsInCategory,
  loadWithLocalCopy,
  readLocalCopy,
  writeLocalCopy,
  type CopyPrefix,
  type CopyVariant,
} from '../../sync/localCopies';

const R = 'r1';
const answered = (status: number, message: string) => Object.assign(new Error('fail'), { response: { status, data: { message } } });

/**
 * A screen with three kinds of data. `failOn` names the fetch (1-based) that fails;
 * `shown` records what reached the screen, in order.
 */
function screen(failOn?: number) {
  const shown: string[] = [];
  let call = 0;
  const kinds: Array<[CopyPrefix, string]> = [
    ['pos_restaurant_', 'restaurant'],
    ['pos_categories_', 'categories'],
    ['pos_tables_', 'tables'],
  ];
  const sources = kinds.map(([prefix, name]) =>
    copySource<string>(
      prefix,
      async () => {
        call += 1;
        if (call === failOn) throw answered(500, 'database down');
        return { data: `fresh ${name}` };
      },
      (data) => shown.push(data),
    ),
  );
  return { shown, sources, calls: () => call };
}

const log = () => ({ error: vi.fn() });
const store = (prefix: string, value: unknown) => localStorage.setItem(prefix + R, JSON.stringify(value));

async function load(variant: CopyVariant, s: ReturnType<typeof screen>, online: boolean, l = log()) {
  await loadWithLocalCopy({
    restaurantId: R, sources: s.sources, variant, failureText: 'Failed to load:', isOnline: () => online, log: l,
  });
  return l;
}

describe('loadWithLocalCopy', () => {
  it('online: fetches one after another, shows each answer and stores it as the copy after the paint', async () => {
    const s = screen();
    const l = await load('copy-only', s, true);
    expect(s.shown).toEqual(['fresh restaurant', 'fresh categories', 'fresh tables']);
    expect(localStorage.getItem('pos_tables_r1')).toBeNull();
    await waitFor(() => expect(localStorage.getItem('pos_tables_r1')).toBe('"fresh tables"'));
    expect(l.error).not.toHaveBeenCalled();
  });

  it('an answer drawn but not yet stored is stored before any copy is read or written', async () => {
    await load('copy-only', screen(), true);
    expect(readLocalCopy('pos_categories_', R)).toBe('fresh categories');
    await load('copy-only', screen(), true);
    writeLocalCopy('pos_tables_', R, 'changed offline');
    expect(readLocalCopy('pos_tables_', R)).toBe('changed offline');
    expect(localStorage.getItem('pos_restaurant_r1')).toBe('"fresh restaurant"');
  });

  it('a fetch failing halfway shows fresh data for the first kinds and stored copies for the rest', async () => {
    store('pos_restaurant_', 'old restaurant');
    store('pos_categories_', 'old categories');
    const s = screen(2);
    const l = await load('copy-only', s, true);
    expect(s.shown).toEqual(['fresh restaurant', 'fresh restaurant', 'old categories']);
    expect(s.calls()).toBe(2);
    expect(l.error).toHaveBeenCalledWith('Failed to load:', 'status 500: database down');
  });

  it('offline, copy only: reads what exists and never fetches', async () => {
    store('pos_tables_', 'old tables');
    const s = screen();
    const l = await load('copy-only', s, false);
    expect([s.shown, s.calls()]).toEqual([['old tables'], 0]);
    expect(l.error).not.toHaveBeenCalled();
  });

  it('offline, copy else fetch: a complete set of copies is enough', async () => {
    for (const p of ['pos_restaurant_', 'pos_categories_', 'pos_tables_']) store(p, `old ${p}`);
    const s = screen();
    await load('copy-else-fetch', s, false);
    expect(s.calls()).toBe(0);
    expect(s.shown).toHaveLength(3);
  });

  it('offline, copy else fetch: a missing copy goes on to the fetch, whose failure falls back', async () => {
    store('pos_tables_', 'old tables');
    const s = screen(1);
    const l = await load('copy-else-fetch', s, false);
    expect(s.shown).toEqual(['old tables', 'old tables']);
    expect(l.error).toHaveBeenCalledTimes(1);
  });

  it('copy first: shows the copy, then replaces it online; a failure reads nothing again', async () => {
    const only = (s: ReturnType<typeof screen>) => ({ ...s, sources: s.sources.slice(0, 1) });
    store('pos_restaurant_', 'old restaurant');
    const ok = only(screen());
    await load('copy-first', ok, true);
    expect(ok.shown).toEqual(['old restaurant', 'fresh restaurant']);
    await waitFor(() => expect(localStorage.getItem('pos_restaurant_r1')).toBe('"fresh restaurant"'));
    store('pos_restaurant_', 'old restaurant');
    const failing = only(screen(1));
    const l = await load('copy-first', failing, true);
    expect(failing.shown).toEqual(['old restaurant']);
    expect(l.error).toHaveBeenCalledTimes(1);
    const offline = only(screen());
    await load('copy-first', offline, false);
    expect([offline.shown, offline.calls()]).toEqual([['old restaurant'], 0]);
  });

  it('a copy that cannot be stored is reported and the fetched data stay on screen', async () => {
    store('pos_categories_', 'old categories');
    const s = screen();
    const full = { getItem: (k: string) => localStorage.getItem(k), removeItem: () => {}, key: () => null, length: 0, setItem: () => {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    } };
    const l = log();
    await loadWithLocalCopy({
      restaurantId: R, sources: s.sources, variant: 'copy-only', failureText: 'Failed to load:',
      isOnline: () => true, storage: full, log: l,
    });
    expect(s.shown).toEqual(['fresh restaurant', 'fresh categories', 'fresh tables']);
    await waitFor(() => expect(l.error).toHaveBeenCalledTimes(3));
    expect(l.error).toHaveBeenCalledWith('Failed to load:', 'The quota has been exceeded.');
  });

  it('a store-only copy is fetched last; its failure is reported on its own and changes nothing', async () => {
    const s = screen();
    const l = log();
    const coupons = [{ id: 'k1', code: 'WELCOME10', discountPercentage: 10, isActive: true }];
    await loadWithLocalCopy({
      restaurantId: R, sources: s.sources, variant: 'copy-only', failureText: 'Failed to load:', isOnline: () => true,
      log: l, storeOnly: { prefix: 'pos_coupons_', fetch: async () => ({ data: coupons }), failureText: 'Coupons failed:' },
    });
    expect(JSON.parse(localStorage.getItem('pos_coupons_r1') ?? 'null')).toEqual(coupons);
    await loadWithLocalCopy({
      restaurantId: R, sources: screen().sources, variant: 'copy-only', failureText: 'Failed to load:',
      isOnline: () => true, log: l,
      storeOnly: { prefix: 'pos_coupons_', fetch: () => Promise.reject(new Error('offline')), failureText: 'Coupons failed:' },
    });
    expect(l.error.mock.calls).toEqual([['Coupons failed:', 'offline']]);
    expect(JSON.parse(localStorage.getItem('pos_coupons_r1') ?? 'null')).toEqual(coupons);
  });

  it('without a restaurant id reads and writes no copy', async () => {
    store('pos_tables_', 'old tables');
    const s = screen();
    await loadWithLocalCopy({ restaurantId: null, sources: s.sources, variant: 'copy-only', failureText: 'x', isOnline: () => false });
    await loadWithLocalCopy({ restaurantId: '', sources: s.sources, variant: 'copy-only', failureText: 'x', isOnline: () => true });
    expect([s.shown, s.calls(), localStorage.length]).toEqual([[], 0, 1]);
    expect(checkCouponOffline(undefined, 'X')).toBeNull();
  });
});

describe('offline reading helpers', () => {
  it('the offline coupon check wants an active coupon of the copy, case and blanks aside', () => {
    store('pos_coupons_', [
      { id: 'k1', code: 'OLD5', discountPercentage: 5, isActive: false },
      { id: 'k2', code: 'welcome10', discountPercentage: 10, isActive: true },
    ]);
    expect(checkCouponOffline(R, '  Welcome10 ')?.id).toBe('k2');
    expect(checkCouponOffline(R, 'old5')).toBeNull();
    expect(checkCouponOffline('r2', 'WELCOME10')).toBeNull();
  });

  it('a coupon of the copy without a code matches no typed code', () => {
    store('pos_coupons_', [{ id: 'k3', discountPercentage: 10, isActive: true }]);
    expect(checkCouponOffline(R, 'undefined')).toBeNull();
  });

  it('filters menu items by category id or category record', () => {
    const items = [
      { id: 'a', name: 'A', price: 1, categoryId: 'c1' },
      { id: 'b', name: 'B', price: 1, category: { id: 'c2', name: 'Drinks' } },
      { id: 'c', name: 'C', price: 1, categoryId: 'c3' },
    ];
    expect(itemsInCategory(items, 'All').map((i) => i.id)).toEqual(['a', 'b', 'c']);
    expect(itemsInCategory(items, 'c2').map((i) => i.id)).toEqual(['b']);
  });
});
