// The program killed right after an offline bill appeared: the database kept the queue entry
// and the order record, local storage lost the tables copy's write. On the next start the
// order and floor screens show the table occupied, and the cart holds its order.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter, Route, Routes } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { CartLine, MenuItem, Restaurant, Table, User } from '../../lib/types';
import PosPage from '../../pages/pos/PosPage';
import TablesPage from '../../pages/tables/TablesPage';
import { useAppStore } from '../../store/appStore';
import { browserKeptDb } from '../../sync/keptStore';
import { browserQueueEnv } from '../../sync/offlineQueue';
import { completeOrder, placeOrder, type OrderFlowEnv } from '../../sync/orderFlow';
import { drainTasks, storedQueue } from '../keptFixture';
import { recordAlerts } from '../recordAlerts';

const R = 'rest-1';
const restaurant: Restaurant = { id: R, name: 'Bistro', gstPercentage: 5 };
const items: MenuItem[] = [{ id: 'm-paneer', name: 'Paneer Tikka', price: 250, categoryId: 'c1' }];
const user: User = { id: 'u1', name: 'Asha', email: 'asha@x', role: 'STAFF', restaurantId: R };
const tables: Table[] = [
  { id: 't-3', number: '3', status: 'OCCUPIED', currentOrderId: 's-3' },
  { id: 't-4', number: '4', status: 'EMPTY', currentOrderId: null },
];
const tablesKey = `pos_tables_${R}`;
const paneer: CartLine = { id: 'm-paneer', name: 'Paneer Tikka', price: 250, quantity: 2 };

function flowEnv(): OrderFlowEnv {
  return {
    api: {} as OrderFlowEnv['api'],
    queue: browserQueueEnv(),
    isOnline: () => false,
    log: { error: () => {}, warn: () => {} },
    logOrder: async () => {},
  };
}

/** Runs an offline change as the screen would, then puts the tables copy back as a crash leaves it. */
async function thenCrash(change: () => Promise<unknown>): Promise<void> {
  const before = localStorage.getItem(tablesKey)!;
  await change();
  expect(localStorage.getItem(tablesKey)).not.toBe(before);
  localStorage.setItem(tablesKey, before);
}

beforeEach(() => {
  vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
  vi.spyOn(console, 'error').mockImplementation(() => {});
  recordAlerts();
  localStorage.setItem(`pos_restaurant_${R}`, JSON.stringify(restaurant));
  localStorage.setItem(`pos_categories_${R}`, JSON.stringify([{ id: 'c1', name: 'Mains' }]));
  localStorage.setItem(`pos_menu_items_${R}`, JSON.stringify(items));
  localStorage.setItem(tablesKey, JSON.stringify(tables));
  useAppStore.setState({ user, currentOrder: [], localOrdersPath: null });
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

async function show(element: React.ReactElement, path: string) {
  render(
    <MemoryRouter initialEntries={[path]}>
      <Routes>
        <Route path={path} element={element} />
      </Routes>
    </MemoryRouter>,
  );
  await act(drainTasks);
}

const tile = (number: string) => screen.getByTestId(`table-tile-${number}`).textContent;

describe('after a crash right after an offline change', () => {
  it('a table placed offline shows occupied, with its cart, on both screens', async () => {
    await thenCrash(() =>
      placeOrder(flowEnv(), { restaurantId: R, table: tables[1], tables, user, restaurant, cart: [paneer], couponCode: '', couponPercent: 0 }),
    );
    expect((await storedQueue(browserKeptDb())).map((e) => e.type)).toEqual(['CREATE_ORDER']);

    await show(<PosPage />, '/pos');
    expect(tile('4')).toContain('Occupied');
    await act(async () => {
      fireEvent.click(screen.getByTestId('table-tile-4'));
      await drainTasks();
    });
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Add More Order' }));
      await drainTasks();
    });
    expect(screen.getAllByTestId('cart-line').map((line) => line.textContent)).toEqual([expect.stringContaining('Paneer Tikka')]);
    expect(screen.getByRole('button', { name: 'Update Order' })).toBeTruthy();
    cleanup();

    await show(<TablesPage />, '/tables');
    const floorTable = (number: string) => screen.getByTestId(`floor-table-${number}`).querySelector('[data-testid="occupied-marker"]');
    expect([floorTable('3'), floorTable('4')].map((marker) => marker !== null)).toEqual([true, true]);
  });

  it('a table paid offline shows free', async () => {
    await thenCrash(() =>
      completeOrder(flowEnv(), {
        restaurantId: R,
        orderId: 's-3',
        tableId: 't-3',
        tableName: '3',
        tables,
        billOrder: { id: 's-3', status: 'PENDING', items: [], finalAmount: 0, tableName: '3', isDraft: true } as never,
        billed: null,
      }),
    );
    await show(<PosPage />, '/pos');
    expect(tile('3')).toContain('Empty');
    cleanup();
    await show(<TablesPage />, '/tables');
    expect(screen.getByTestId('floor-table-3').querySelector('[data-testid="occupied-marker"]')).toBeNull();
  });
});
