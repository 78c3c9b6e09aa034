// The order-taking screen without a connection: everything comes from the local copies and
// goes to `offline_orders_queue` and the queue, so no service is involved at all.
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { MemoryRouter, Route, Routes } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Category, Coupon, MenuItem, OfflineOrder, Restaurant, SyncQueueEntry, Table } from '../../lib/types';
import PosPage from '../../pages/pos/PosPage';
import { useAppStore } from '../../store/appStore';
import { recordAlerts } from '../recordAlerts';
import { drainTasks, storedOrders, storedQueue } from '../keptFixture';
import { browserKeptDb } from '../../sync/keptStore';

const R = 'rest-1';
const restaurant: Restaurant = { id: R, name: 'Bistro', gstPercentage: 5 };
const categories: Category[] = [
  { id: 'c-main', name: 'Mains' },
  { id: 'c-drink', name: 'Drinks' },
];
const items: MenuItem[] = [
  { id: 'm-biryani', name: 'Veg Biryani', price: 100, categoryId: 'c-main', category: { id: 'c-main', name: 'Mains' } },
  { id: 'm-chai', name: 'Masala Chai', price: '40.5', categoryId: 'c-drink', category: { id: 'c-drink', name: 'Drinks' }, isAvailable: false },
];
const tables: Table[] = [
  { id: 't-1', number: '1', status: 'EMPTY', currentOrderId: null },
  { id: 't-2', number: '2', status: 'EMPTY', currentOrderId: null },
];
const coupons: Coupon[] = [
  { id: 'k1', code: 'WELCOME10', discountPercentage: 10, isActive: true },
  { id: 'k2', code: 'OLD50', discountPercentage: 50, isActive: false },
];

const read = <T,>(key: string): T => JSON.parse(localStorage.getItem(key) ?? 'null') as T;
const queue = (): Promise<SyncQueueEntry[]> => storedQueue(browserKeptDb());
const orders = (): Promise<OfflineOrder[]> => storedOrders(browserKeptDb());
const storedTable = (id: string) => read<Table[]>(`pos_tables_${R}`).find((t) => t.id === id)!;

let alerts: string[];

beforeEach(() => {
  vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
  vi.spyOn(console, 'error').mockImplementation(() => {});
  alerts = recordAlerts();
  vi.spyOn(window, 'confirm').mockReturnValue(true);
  localStorage.setItem(`pos_restaurant_${R}`, JSON.stringify(restaurant));
  localStorage.setItem(`pos_categories_${R}`, JSON.stringify(categories));
  localStorage.setItem(`pos_menu_items_${R}`, JSON.stringify(items));
  localStorage.setItem(`pos_tables_${R}`, JSON.stringify(tables));
  localStorage.setItem(`pos_coupons_${R}`, JSON.stringify(coupons));
  useAppStore.setState({
    user: { id: 'u1', name: 'Asha', email: 'asha@x', role: 'STAFF', restaurantId: R },
    currentOrder: [{ id: 'left-over', name: 'Old', price: 1, quantity: 1 }],
    localOrdersPath: null,
  });
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

async function renderPos(state?: { tableId: string }) {
  render(
    <MemoryRouter initialEntries={[{ pathname: '/pos', state }]}>
      <Routes>
        <Route path="/pos" element={<PosPage />} />
      </Routes>
    </MemoryRouter>,
  );
  await act(drainTasks);
}

const click = async (element: HTMLElement) => {
  await act(async () => {
    fireEvent.click(element);
    await drainTasks();
  });
};
const button = (name: string | RegExp) => screen.getByRole('button', { name });
const cartNames = () => screen.queryAllByTestId('cart-line').map((li) => li.querySelector('p')?.textContent);
const totalsText = () => screen.getByTestId('cart-totals').textContent;

async function pick(number: string) {
  await click(screen.getByTestId(`table-tile-${number}`));
}

async function addItem(name: string) {
  const card = screen.getAllByTestId('menu-card').find((c) => c.textContent?.includes(name))!;
  await click(card);
}

describe('order-taking screen offline', () => {
  it('enters from the sidebar with the picker open, the copies shown and the old cart emptied', async () => {
    await renderPos();
    expect(screen.getByRole('heading', { name: 'Select a Table' })).toBeTruthy();
    expect(cartNames()).toEqual([]);
    expect(screen.getByTestId('table-tile-1').textContent).toContain('Empty');
    await click(button('Close'));
    expect(button('Select Table (Choose)')).toBeTruthy();
    // Unavailable items are still offered; a price sent as text shows with two decimals.
    expect(screen.getAllByTestId('menu-card').map((c) => c.textContent)).toEqual([
      'Veg Biryani₹100.00Mains',
      'Masala Chai₹40.50Drinks',
    ]);
    fireEvent.change(screen.getByPlaceholderText('Search menu items...'), { target: { value: 'CHAI' } });
    expect(screen.getAllByTestId('menu-card')).toHaveLength(1);
    fireEvent.change(screen.getByPlaceholderText('Search menu items...'), { target: { value: 'drinks' } });
    expect(screen.getByText('Empty Menu')).toBeTruthy();
  });

  it('places, updates and completes an order: one record, one CREATE_ORDER, one COMPLETE_PAYMENT', async () => {
    const events: string[] = [];
    const listener = () => {
      // The announcement comes once the order record, the queue and the tables copy are all kept.
      void Promise.all([queue(), orders()]).then(([q, o]) => events.push(`${q.length}:${o.length}:${storedTable('t-1').status}`));
    };
    window.addEventListener('offline-order-queued', listener);
    await renderPos();
    await pick('1');
    await addItem('Veg Biryani');
    await addItem('Veg Biryani');
    await addItem('Masala Chai');
    expect(screen.getAllByTestId('cart-quantity').map((q) => q.textContent)).toEqual(['2', '1']);

    fireEvent.change(screen.getByPlaceholderText('ENTER COUPON CODE'), { target: { value: ' old50 ' } });
    await click(button('Apply'));
    expect(screen.getByText('Invalid coupon or offline cache empty.')).toBeTruthy();
    fireEvent.change(screen.getByPlaceholderText('ENTER COUPON CODE'), { target: { value: ' welcome10 ' } });
    await click(button('Apply'));
    expect(screen.getByText('Coupon WELCOME10 validated successfully offline!')).toBeTruthy();
    expect(totalsText()).toBe('Subtotal₹240.50Coupon Discount (10%)- ₹24.05GST (5%)₹10.82Total₹227.27');

    await click(button('Place Order'));
    const [placed] = (await orders());
    expect(placed).toMatchObject({ tableId: 't-1', tableName: '1', status: 'PENDING', couponCode: 'WELCOME10', isDraft: true });
    expect(placed.billNumber).toMatch(/^OFF-\d{4}$/);
    expect(storedTable('t-1')).toMatchObject({ status: 'OCCUPIED', currentOrderId: placed.id });
    expect((await queue()).map((e) => e.type)).toEqual(['CREATE_ORDER']);
    expect((await queue())[0].payload).toEqual({
      id: placed.id,
      restaurantId: R,
      tableId: 't-1',
      items: [
        { menuItemId: 'm-biryani', quantity: 2, price: 100 },
        { menuItemId: 'm-chai', quantity: 1, price: '40.5' },
      ],
      couponCode: 'WELCOME10',
      editId: placed.editId,
      baseItems: [],
      couponPercentage: 10,
      gstRate: 5,
      placedAt: placed.createdAt,
    });
    const document = screen.getByTestId('bill-document');
    expect(document.textContent).toContain(`BILL NO: #${placed.billNumber}`);
    expect(document.textContent).toContain('STATUS: DRAFT / INVOICE');

    // Back on the screen the cart is rebuilt from the stored record, coupon included.
    await click(within(document).getByRole('button', { name: 'Go Back' }));
    expect(cartNames()).toEqual(['Veg Biryani', 'Masala Chai']);
    expect(screen.getByText('(Adding to Order)')).toBeTruthy();
    expect(screen.getByText('10% Off applied')).toBeTruthy();

    await addItem('Masala Chai');
    await click(button('Update Order'));
    const [updated] = (await orders());
    expect((await orders())).toHaveLength(1);
    expect(updated.id).toBe(placed.id);
    expect((await queue())).toHaveLength(1);
    expect(((await queue())[0].payload as { items: unknown[] }).items).toHaveLength(2);
    expect((await queue())[0].id).toBeDefined();
    // Still the same offline edit: a re-send of it replaces what the first send placed.
    expect((await queue())[0].payload).toMatchObject({ editId: placed.editId, baseItems: [] });

    await click(within(screen.getByTestId('bill-document')).getByRole('button', { name: 'Go Back' }));
    await click(button('Complete & Print Bill'));
    expect(window.confirm).toHaveBeenCalledWith('Finalize this order and clear the table?');
    expect((await orders())[0]).toMatchObject({ status: 'COMPLETED', paymentMethod: 'CASH', isFinalBill: true, isDraft: false });
    expect(storedTable('t-1')).toMatchObject({ status: 'EMPTY', currentOrderId: null });
    expect((await queue()).map((e) => [e.type, e.payload.id])).toEqual([
      ['CREATE_ORDER', placed.id],
      ['COMPLETE_PAYMENT', placed.id],
    ]);
    const finalBill = screen.getByTestId('bill-document');
    expect(finalBill.textContent).toContain('STATUS: PAID / FINAL');
    expect(within(finalBill).getAllByRole('button').map((b) => b.textContent)).toEqual(['Close', 'Print Bill']);
    expect(screen.getByRole('heading', { name: 'Select a Table' })).toBeTruthy();
    expect(events).toEqual(['1:1:OCCUPIED', '1:1:OCCUPIED', '2:1:EMPTY']);
    expect(alerts).toEqual([]);
    window.removeEventListener('offline-order-queued', listener);
  });

  it('keeps unplaced lines and the coupon when the category changes', async () => {
    await renderPos({ tableId: 't-2' });
    expect(screen.queryByRole('heading', { name: 'Select a Table' })).toBeNull();
    expect(screen.getByText('Table #2')).toBeTruthy();
    await addItem('Veg Biryani');
    fireEvent.change(screen.getByPlaceholderText('ENTER COUPON CODE'), { target: { value: 'welcome10' } });
    await click(button('Apply'));
    await click(button('Drinks'));
    expect(screen.getAllByTestId('menu-card').map((c) => c.textContent)).toEqual(['Masala Chai₹40.50Drinks']);
    expect(cartNames()).toEqual(['Veg Biryani']);
    expect(screen.getByText('WELCOME10')).toBeTruthy();
    // The trash button empties the cart but keeps the coupon for the next line.
    await click(button('Clear cart'));
    expect(screen.getByText('No items added yet.')).toBeTruthy();
    await addItem('Masala Chai');
    expect(screen.getByText('10% Off applied')).toBeTruthy();
  });

  it('refuses a transfer offline and leaves tables and queue alone', async () => {
    localStorage.setItem(
      `pos_tables_${R}`,
      JSON.stringify([{ ...tables[0], status: 'OCCUPIED', currentOrderId: 'svc-order-9' }, tables[1]]),
    );
    await renderPos();
    await pick('1');
    expect(screen.getByText('This table is currently occupied.')).toBeTruthy();
    await click(button('Transfer Table'));
    await click(screen.getByTestId('transfer-tile-2'));
    expect(alerts).toEqual(['Table transfer requires online connection.']);
    expect(screen.getByText('Select an empty table to transfer to')).toBeTruthy();
    expect(await queue()).toEqual([]);
    expect(storedTable('t-1').status).toBe('OCCUPIED');
  });

  it('an order placed online and never read here cannot be previewed or paid offline: no bill, no amount to ask for', async () => {
    localStorage.setItem(
      `pos_tables_${R}`,
      JSON.stringify([{ ...tables[0], status: 'OCCUPIED', currentOrderId: 'svc-order-9' }, tables[1]]),
    );
    await renderPos();
    await pick('1');
    await click(button('Get Bill / Preview'));
    expect(alerts).toEqual(['Failed to preview bill.']);
    await click(button('Print KOT'));
    expect(alerts).toEqual(['Failed to preview bill.', 'Failed to preview KOT.']);
    await click(button('Add More Order'));
    await click(button('Complete & Print Bill'));
    expect(alerts).toEqual(['Failed to preview bill.', 'Failed to preview KOT.', 'Failed to complete order.']);
    expect(await queue()).toEqual([]);
    expect(storedTable('t-1').status).toBe('OCCUPIED');
    expect(screen.queryByTestId('bill-document')).toBeNull();
    expect(await orders()).toEqual([]);
  });

  it('a table freed offline keeps no order id under either key, so its next order is a new one', async () => {
    localStorage.setItem(
      `pos_tables_${R}`,
      JSON.stringify([{ id: 't-1', number: '1', status: 'OCCUPIED', current_order_id: 'svc-order-9' }, tables[1]]),
    );
    localStorage.setItem(
      `pos_order_${R}_svc-order-9`,
      JSON.stringify({ id: 'svc-order-9', restaurantId: R, status: 'PENDING', items: [{ menuItemId: 'm-chai', price: 40, quantity: 1 }], finalAmount: 42 }),
    );
    await renderPos();
    await pick('1');
    await click(button('Add More Order'));
    await click(button('Complete & Print Bill'));
    expect(storedTable('t-1')).toMatchObject({ status: 'EMPTY', currentOrderId: null, current_order_id: null });
    await pick('1');
    await addItem('Veg Biryani');
    await click(button('Place Order'));
    const [placed] = (await orders());
    expect(placed.id).not.toBe('svc-order-9');
    expect((await queue()).map((e) => [e.type, e.payload.id])).toEqual([
      ['COMPLETE_PAYMENT', 'svc-order-9'],
      ['CREATE_ORDER', placed.id],
    ]);
  });

  it('"Cancel / Go Back" leaves no table selected', async () => {
    localStorage.setItem(
      `pos_tables_${R}`,
      JSON.stringify([{ ...tables[0], status: 'OCCUPIED', currentOrderId: 'svc-order-9' }, tables[1]]),
    );
    await renderPos();
    await pick('1');
    await click(button('Cancel / Go Back'));
    expect(screen.queryByText('This table is currently occupied.')).toBeNull();
    expect(screen.queryByRole('heading', { name: 'Select a Table' })).toBeNull();
    expect(button('Select Table (Choose)')).toBeTruthy();
    expect(button('Place Order').hasAttribute('disabled')).toBe(true);
  });
});
