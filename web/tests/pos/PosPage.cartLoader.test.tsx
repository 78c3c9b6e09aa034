// The cart follows the selected table even when the service answers out of order.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Order, Table } from '../../lib/types';
import { useAppStore } from '../../store/appStore';
import { connection } from '../../sync/connection';
import { rememberOrder } from '../../sync/localCopies';
import { drainTasks } from '../keptFixture';

const answers = vi.hoisted(() => ({ findOne: new Map<string, Promise<{ data: unknown }>>() }));

vi.mock('../../api', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../../api')>();
  const tables: Table[] = [
    { id: 't-1', number: '1', status: 'OCCUPIED', currentOrderId: 'o-1' },
    { id: 't-2', number: '2', status: 'OCCUPIED', currentOrderId: 'o-2' },
  ];
  return {
    ...actual,
    restaurantApi: { getById: async () => ({ data: { id: 'r', name: 'R', gstPercentage: 5 } }) },
    menuApi: { getCategories: async () => ({ data: [] }), getItems: async () => ({ data: [] }) },
    tableApi: { findAll: async () => ({ data: tables }) },
    couponApi: { findAll: async () => ({ data: [] }) },
    orderApi: { findOne: (id: string) => answers.findOne.get(id)! },
  };
});

const { default: PosPage } = await import('../../pages/pos/PosPage');

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

const order = (id: string, name: string, couponCode: string | null): Order => ({
  id,
  couponCode,
  totalAmount: 100,
  discountAmount: couponCode ? 10 : 0,
  taxAmount: 5,
  finalAmount: 105,
  items: [{ menuItemId: `m-${name}`, price: 50, quantity: 2, menuItem: { name } }],
});

beforeEach(() => {
  vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(true);
  // An answer that was not the order turns the terminal offline; each test starts answered.
  connection.answered();
  useAppStore.setState({ user: { id: 'u', name: 'U', email: 'u@x', role: 'STAFF', restaurantId: 'r' }, currentOrder: [] });
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  answers.findOne.clear();
});

describe('cart loader', () => {
  it('sets aside a late answer for a table that is no longer selected', async () => {
    const first = deferred<{ data: unknown }>();
    answers.findOne.set('o-1', first.promise);
    answers.findOne.set('o-2', Promise.resolve({ data: order('o-2', 'Kulfi', null) }));
    render(
      <MemoryRouter initialEntries={['/pos']}>
        <PosPage />
      </MemoryRouter>,
    );
    await act(drainTasks);
    await act(async () => {
      fireEvent.click(screen.getByTestId('table-tile-1'));
      await drainTasks();
    });
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Add More Order' }));
      await drainTasks();
    });
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Table 1 (Change)' }));
      await drainTasks();
    });
    await act(async () => {
      fireEvent.click(screen.getByTestId('table-tile-2'));
      await drainTasks();
    });
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Add More Order' }));
      await drainTasks();
    });
    expect(useAppStore.getState().currentOrder.map((l) => l.name)).toEqual(['Kulfi']);

    await act(async () => {
      first.resolve({ data: order('o-1', 'Lassi', 'TEN') });
      await drainTasks();
    });
    expect(useAppStore.getState().currentOrder.map((l) => l.name)).toEqual(['Kulfi']);
    expect(screen.queryByText('TEN')).toBeNull();
  });

  it('reopens an order priced with its own rates, not its amounts and the restaurant\'s rate', async () => {
    // The restaurant is at 5 %; the order was billed with 33 % off at 18 %.
    answers.findOne.set('o-1', Promise.resolve({ data: { ...order('o-1', 'Lassi', 'ODD'), couponPercentage: 33, gstRate: 18 } }));
    render(
      <MemoryRouter initialEntries={[{ pathname: '/pos', state: { tableId: 't-1' } }]}>
        <PosPage />
      </MemoryRouter>,
    );
    await vi.waitFor(() => expect(screen.getByText('Coupon Discount (33%)')).toBeTruthy());
    const totals = screen.getByTestId('cart-totals');
    expect(totals.textContent).toContain('GST (18%)');
    expect(totals.textContent).toContain('₹12.06');
    expect(totals.textContent).toContain('₹79.06');
  });

  it('reopens an order without rates with its percentage read back to the fewest decimals; an answer without items is no answer', async () => {
    answers.findOne.set('o-1', Promise.resolve({ data: { ...order('o-1', 'Lassi', 'ODD'), totalAmount: 120, discountAmount: 10 } }));
    answers.findOne.set('o-2', Promise.resolve({ data: { id: 'o-2' } }));
    render(
      <MemoryRouter initialEntries={[{ pathname: '/pos', state: { tableId: 't-1' } }]}>
        <PosPage />
      </MemoryRouter>,
    );
    // Entering with an occupied table fills its cart without asking.
    await vi.waitFor(() => expect(useAppStore.getState().currentOrder.map((l) => [l.name, l.quantity])).toEqual([['Lassi', 2]]));
    await act(drainTasks);
    expect(screen.queryByText('This table is currently occupied.')).toBeNull();
    // 10 off 120 is 8.33 %, which gives the 10 again; 8.333333333333332 is not shown.
    expect(screen.getByText('8.33% Off applied')).toBeTruthy();
    expect(screen.getByText('Coupon Discount (8.33%)')).toBeTruthy();

    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Table 1 (Change)' }));
      await drainTasks();
    });
    await act(async () => {
      fireEvent.click(screen.getByTestId('table-tile-2'));
      await drainTasks();
    });
    // Nothing known of table 2's order here: its cart is empty, never table 1's lines.
    expect(useAppStore.getState().currentOrder.map((l) => l.name)).toEqual([]);
  });

  it('an answer that is not the order asked for gives the order as last read here', async () => {
    rememberOrder('r', order('o-2', 'Kulfi', null));
    answers.findOne.set('o-1', Promise.resolve({ data: order('o-1', 'Lassi', null) }));
    answers.findOne.set('o-2', Promise.resolve({ data: order('o-9', 'Halwa', null) }));
    render(
      <MemoryRouter initialEntries={[{ pathname: '/pos', state: { tableId: 't-2' } }]}>
        <PosPage />
      </MemoryRouter>,
    );
    await act(drainTasks);
    await vi.waitFor(() => expect(useAppStore.getState().currentOrder.map((l) => l.name)).toEqual(['Kulfi']));
  });
});
