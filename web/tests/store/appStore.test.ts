import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { MenuItem, User } from '../../lib/types';

const clearToken = vi.fn();
vi.mock('../../lib/authToken', () => ({ clearToken }));

const user: User = { id: 'u1', name: 'Asha', email: 'asha@plovani.demo', role: 'STAFF', restaurantId: 'r1' };
const tikka: MenuItem = {
  id: 'm1', name: 'Paneer Tikka', price: 250, categoryId: 'c1', category: { id: 'c1', name: 'Starters' }, image: '🧀',
};
const chai: MenuItem = { id: 'm2', name: 'Masala Chai', price: '40', image: '☕' };

/** A fresh store as the next start of the program would create it, over the current local storage. */
async function startStore() {
  vi.resetModules();
  const { useAppStore } = await import('../../store/appStore');
  return useAppStore;
}

const stored = () => JSON.parse(localStorage.getItem('pos-storage') ?? 'null');

beforeEach(() => clearToken.mockClear());

describe('AppStore persistence', () => {
  it('writes exactly {state:{currentOrder,user,localOrdersPath},version:0} after each action', async () => {
    const store = await startStore();
    store.getState().setUser(user);
    expect(localStorage.getItem('pos-storage')).toBe(
      JSON.stringify({ state: { currentOrder: [], user, localOrdersPath: null }, version: 0 }),
    );
    store.getState().setLocalOrdersPath('/home/pos/orders');
    store.getState().addToOrder(tikka);
    expect(stored()).toEqual({
      state: { currentOrder: [{ ...tikka, quantity: 1 }], user, localOrdersPath: '/home/pos/orders' },
      version: 0,
    });
  });

  it('rehydrates before first use; a missing member keeps its default', async () => {
    localStorage.setItem(
      'pos-storage',
      JSON.stringify({ state: { user, currentOrder: [{ ...chai, quantity: 2 }] }, version: 0 }),
    );
    const state = (await startStore()).getState();
    expect(state.user).toEqual(user);
    expect(state.currentOrder).toEqual([{ ...chai, quantity: 2 }]);
    expect(state.localOrdersPath).toBeNull();
  });

  it('keeps the default for a stored member of the wrong kind', async () => {
    localStorage.setItem('pos-storage', JSON.stringify({ state: { currentOrder: 'x', user: 5, localOrdersPath: '/p' }, version: 0 }));
    const state = (await startStore()).getState();
    expect([state.currentOrder, state.user, state.localOrdersPath]).toEqual([[], null, '/p']);
  });

  it.each([
    ['another version', JSON.stringify({ state: { user, currentOrder: [{ ...chai, quantity: 1 }] }, version: 1 })],
    ['text that is not JSON', '{"state": {"user"'],
  ])('ignores a record of %s and overwrites it on the next action', async (_name, record) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    localStorage.setItem('pos-storage', record);
    const store = await startStore();
    expect(store.getState().user).toBeNull();
    expect(store.getState().currentOrder).toEqual([]);
    store.getState().setLocalOrdersPath('D:/orders');
    expect(stored()).toEqual({ state: { currentOrder: [], user: null, localOrdersPath: 'D:/orders' }, version: 0 });
    vi.restoreAllMocks();
  });
});

describe('AppStore cart actions', () => {
  it('a tap joins the line of the same item and price, else starts a line at the new price', async () => {
    const store = await startStore();
    const { addToOrder } = store.getState();
    addToOrder(tikka);
    addToOrder(chai);
    addToOrder(tikka);
    addToOrder({ ...tikka, price: 300 });
    addToOrder({ ...chai, price: 40 });
    expect(store.getState().currentOrder.map((l) => [l.id, l.quantity, l.price])).toEqual([
      ['m1', 2, 250],
      ['m2', 2, '40'],
      ['m1', 1, 300],
    ]);
    expect(store.getState().currentOrder[0]).toEqual({ ...tikka, quantity: 2 });
  });

  it('updateQuantity changes exactly the keyed line, removes it at zero and ignores unknown keys', async () => {
    const store = await startStore();
    store.getState().setOrder([
      { id: 'm1', name: 'A', price: 1, quantity: 1 },
      { id: 'm2', name: 'B', price: 2, quantity: 2 },
      { id: 'm2', name: 'B', price: '3.5', quantity: 1 },
    ]);
    store.getState().updateQuantity('m9@100', -1);
    store.getState().updateQuantity('m2', 1);
    expect(store.getState().currentOrder.map((l) => l.quantity)).toEqual([1, 2, 1]);
    store.getState().updateQuantity('m2@350', 1);
    store.getState().updateQuantity('m1@100', -1);
    expect(store.getState().currentOrder).toEqual([
      { id: 'm2', name: 'B', price: 2, quantity: 2 },
      { id: 'm2', name: 'B', price: '3.5', quantity: 2 },
    ]);
    expect(stored().state.currentOrder).toEqual(store.getState().currentOrder);
    store.getState().clearOrder();
    expect(stored().state.currentOrder).toEqual([]);
  });

  it('logout removes the token, the user and the cart and keeps the orders folder', async () => {
    const store = await startStore();
    store.getState().setUser(user);
    store.getState().setLocalOrdersPath('/srv/orders');
    store.getState().addToOrder(tikka);
    store.getState().logout();
    expect(clearToken).toHaveBeenCalledTimes(1);
    expect(stored()).toEqual({ state: { currentOrder: [], user: null, localOrdersPath: '/srv/orders' }, version: 0 });
    const next = (await startStore()).getState();
    expect([next.user, next.currentOrder, next.localOrdersPath]).toEqual([null, [], '/srv/orders']);
  });
});
