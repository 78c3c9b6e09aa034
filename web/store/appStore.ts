// The persisted application state: signed-in user, the cart being taken, the orders folder.
import { create } from 'zustand';
import { createJSONStorage, persist } from 'zustand/middleware';
import { clearToken } from '../lib/authToken';
import { cartLineKey } from '../lib/pricing';
import type { CartLine, MenuItem, User } from '../lib/types';

export const APP_STORE_KEY = 'pos-storage';

export interface PersistedAppState {
  currentOrder: CartLine[];
  user: User | null;
  localOrdersPath: string | null;
}

export interface AppStore extends PersistedAppState {
  setUser: (user: User | null) => void;
  setLocalOrdersPath: (path: string | null) => void;
  addToOrder: (item: MenuItem) => void;
  /** Changes the one line with this key (`cartLineKey`). */
  updateQuantity: (lineKey: string, change: number) => void;
  clearOrder: () => void;
  setOrder: (lines: CartLine[]) => void;
  logout: () => void;
}

export const useAppStore = create<AppStore>()(
  persist(
    (set) => ({
      currentOrder: [],
      user: null,
      localOrdersPath: null,
      setUser: (user) => set({ user }),
      setLocalOrdersPath: (localOrdersPath) => set({ localOrdersPath }),
      // A tap joins the line of the same item at the same price, else starts one at the menu's
      // price: the service keeps lines apart the same way, so the cart and the bill agree.
      addToOrder: (item) =>
        set((state) => {
          const key = cartLineKey(item);
          if (!state.currentOrder.some((line) => cartLineKey(line) === key)) {
            return { currentOrder: [...state.currentOrder, { ...item, quantity: 1 } as CartLine] };
          }
          return {
            currentOrder: state.currentOrder.map((line) =>
              cartLineKey(line) === key ? { ...line, quantity: line.quantity + 1 } : line,
            ),
          };
        }),
      updateQuantity: (lineKey, change) =>
        set((state) => ({
          currentOrder: state.currentOrder
            .map((line) => (cartLineKey(line) === lineKey ? { ...line, quantity: line.quantity + change } : line))
            .filter((line) => line.quantity > 0),
        })),
      clearOrder: () => set({ currentOrder: [] }),
      setOrder: (currentOrder) => set({ currentOrder }),
      logout: () => {
        clearToken();
        set({ user: null, currentOrder: [] });
      },
    }),
    {
      name: APP_STORE_KEY,
      version: 0,
      storage: createJSONStorage(() => localStorage),
      partialize: (state): PersistedAppState => ({
        currentOrder: state.currentOrder,
        user: state.user,
        localOrdersPath: state.localOrdersPath,
      }),
      // Stored members replace the defaults one by one; a member of the wrong kind is ignored.
      merge: (persisted, current) => {
        if (typeof persisted !== 'object' || persisted === null) return current;
        const stored = persisted as Record<string, unknown>;
        const next = { ...current };
        if (Array.isArray(stored.currentOrder)) next.currentOrder = stored.currentOrder as CartLine[];
        if (typeof stored.user === 'object') next.user = stored.user as User | null;
        if (stored.localOrdersPath === null || typeof stored.localOrdersPath === 'string') {
          next.localOrdersPath = stored.localOrdersPath as string | null;
        }
        return next;
      },
    },
  ),
);
