// The menu screen over its local copies (offline) and over a stand-in menuApi (online).
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { menuApi } from '../../api';
import type { Category, MenuItem, SyncQueueEntry } from '../../lib/types';
import MenuPage from '../../pages/menu/MenuPage';
import { useAppStore } from '../../store/appStore';
import { recordAlerts } from '../recordAlerts';
import { drainTasks, storedQueue } from '../keptFixture';
import { browserKeptDb } from '../../sync/keptStore';

const R = 'rest-1';
const categories: Category[] = [
  { id: 'c-pizza', name: 'Pizza' },
  { id: 'c-drink', name: 'Drinks' },
];
const item = (id: string, name: string, categoryId: string, price: number | string = 100): MenuItem => ({
  id, name, price, categoryId, category: { id: categoryId, name: categoryId === 'c-pizza' ? 'Pizza' : 'Drinks' }, image: '🍕', isAvailable: true,
});
const items: MenuItem[] = [
  item('m-marg', 'Margherita Pizza', 'c-pizza', '399.5'),
  item('m-spicy', 'Spicy Pizza', 'c-pizza'),
  item('m-chai', 'Masala Chai', 'c-drink', 40),
  { id: 'm-soda', name: 'Soda', price: 60, category: { id: 'c-drink', name: 'Drinks' }, isAvailable: false },
];

const read = <T,>(key: string): T => JSON.parse(localStorage.getItem(key) ?? 'null') as T;
const queue = (): Promise<SyncQueueEntry[]> => storedQueue(browserKeptDb());
const storedItems = () => read<MenuItem[]>(`pos_menu_items_${R}`);

let online: boolean;
let alerts: string[];
let events: number;
const countEvent = () => void (events += 1);

beforeEach(() => {
  online = false;
  vi.spyOn(navigator, 'onLine', 'get').mockImplementation(() => online);
  vi.spyOn(console, 'error').mockImplementation(() => {});
  alerts = recordAlerts();
  vi.spyOn(window, 'confirm').mockReturnValue(true);
  events = 0;
  window.addEventListener('offline-order-queued', countEvent);
  localStorage.setItem(`pos_categories_${R}`, JSON.stringify(categories));
  localStorage.setItem(`pos_menu_items_${R}`, JSON.stringify(items));
  useAppStore.setState({ user: { id: 'u1', name: 'Admin', email: 'a@x', role: 'ADMIN', restaurantId: R }, currentOrder: [], localOrdersPath: null });
});

afterEach(() => {
  window.removeEventListener('offline-order-queued', countEvent);
  cleanup();
  vi.restoreAllMocks();
});

const settle = () => act(drainTasks);
async function renderMenu() {
  render(<MenuPage />);
  await settle();
}
const click = async (element: HTMLElement) => {
  await act(async () => {
    fireEvent.click(element);
    await drainTasks();
  });
};
const button = (name: string | RegExp) => screen.getByRole('button', { name });
const rowNames = () => screen.queryAllByTestId('menu-row').map((row) => row.querySelector('.font-bold')?.textContent);
const type = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });
const submit = async () => {
  await act(async () => {
    fireEvent.submit(screen.getByRole('dialog').querySelector('form')!);
    await drainTasks();
  });
};

describe('offline', () => {
  it('shows the copies, narrows by pill (also by the category record) and by a search in any case', async () => {
    await renderMenu();
    expect(rowNames()).toEqual(['Margherita Pizza', 'Spicy Pizza', 'Masala Chai', 'Soda']);
    expect(screen.getAllByTestId('menu-row')[0].textContent).toContain('ID: m-marg');
    expect(screen.getAllByTestId('menu-row')[0].textContent).toContain('₹399.50');
    await click(button('Drinks'));
    expect(rowNames()).toEqual(['Masala Chai', 'Soda']);
    await click(button('All Items'));
    fireEvent.change(screen.getByPlaceholderText('Search items...'), { target: { value: 'PIZ' } });
    expect(rowNames()).toEqual(['Margherita Pizza', 'Spicy Pizza']);
    fireEvent.change(screen.getByPlaceholderText('Search items...'), { target: { value: 'zzz' } });
    expect(screen.getByText('No items found. Create some to get started!')).toBeTruthy();
  });

  it('the copies join the first render: React is never asked to flush while it renders', async () => {
    const errors = vi.mocked(console.error);
    await renderMenu();
    await click(button('Drinks'));
    expect(rowNames()).toEqual(['Masala Chai', 'Soda']);
    expect(errors.mock.calls.map((call) => String(call[0]))).not.toContainEqual(expect.stringContaining('flushSync'));
  });

  it('with neither copy: no pills, an empty table and the empty message', async () => {
    localStorage.clear();
    await renderMenu();
    expect(screen.queryByRole('button', { name: 'Pizza' })).toBeNull();
    expect(rowNames()).toEqual([]);
    expect(screen.getByText('No items found. Create some to get started!')).toBeTruthy();
  });

  it('an item created, edited and deleted before any sync leaves nothing queued, one event per change', async () => {
    await renderMenu();
    await click(button('Add Item'));
    type('Item Name', 'Garlic Bread');
    type('Price', '');
    fireEvent.change(screen.getByLabelText('Category'), { target: { value: 'c-pizza' } });
    await submit();
    const created = storedItems()[0];
    expect(created).toMatchObject({ name: 'Garlic Bread', price: 0, categoryId: 'c-pizza', category: categories[0], image: '🍕', isAvailable: true, restaurantId: R });
    expect(rowNames()[0]).toBe('Garlic Bread');
    expect((await queue()).map((e) => e.type)).toEqual(['CREATE_MENU_ITEM']);

    await click(button('Edit Garlic Bread'));
    expect(screen.getByRole('dialog', { name: 'Edit Item' })).toBeTruthy();
    type('Item Name', 'Cheesy Garlic Bread');
    type('Price', '129.5');
    await submit();
    expect((await queue())).toHaveLength(1);
    expect((await queue())[0].payload).toMatchObject({ id: created.id, name: 'Cheesy Garlic Bread', price: 129.5, restaurantId: R });
    expect(storedItems()[0]).toMatchObject({ id: created.id, name: 'Cheesy Garlic Bread', price: 129.5, createdAt: created.createdAt });

    await click(button('Delete Cheesy Garlic Bread'));
    expect((await queue())).toEqual([]);
    expect(storedItems().map((i) => i.id)).toEqual(items.map((i) => i.id));
    expect(events).toBe(3);
    expect(alerts).toEqual([]);
  });

  it('a category created offline joins the end; deleting one takes its items out of the copy but not out of the queue', async () => {
    await renderMenu();
    await click(button('Add Category'));
    type('Category Name', ' Desserts ');
    await submit();
    const stored = read<Category[]>(`pos_categories_${R}`);
    expect(stored.map((c) => c.name)).toEqual(['Pizza', 'Drinks', ' Desserts ']);
    expect((await queue())[0]).toMatchObject({ type: 'CREATE_CATEGORY', payload: { id: stored[2].id, name: ' Desserts ', restaurantId: R } });

    await click(button('Edit Masala Chai'));
    type('Price', '45');
    await submit();
    await click(button('Drinks'));
    await click(button('Delete category Drinks'));
    expect(read<Category[]>(`pos_categories_${R}`).map((c) => c.id)).toEqual(['c-pizza', stored[2].id]);
    // Soda has no categoryId, only the category record: it goes too.
    expect(storedItems().map((i) => i.id)).toEqual(['m-marg', 'm-spicy']);
    expect((await queue()).map((e) => e.type)).toEqual(['CREATE_CATEGORY', 'UPDATE_MENU_ITEM', 'DELETE_CATEGORY']);
    // The filter still holds the deleted id: no pill is lit and the list is empty.
    expect(rowNames()).toEqual([]);
    expect(button('All Items').className).not.toContain('btn-primary');
  });

  it('bulk deletion asks first, then refuses; copies, queue and selection stay', async () => {
    await renderMenu();
    await click(screen.getByLabelText('Select Soda'));
    await click(screen.getByLabelText('Select Spicy Pizza'));
    await click(button('Delete Selected (2)'));
    expect(window.confirm).toHaveBeenCalledWith('Are you sure you want to delete 2 selected items?');
    expect(alerts).toEqual(['Bulk delete in offline mode is not fully supported yet. Please reconnect to internet.']);
    expect(storedItems()).toEqual(items);
    expect((await queue())).toEqual([]);
    expect(button('Delete Selected (2)')).toBeTruthy();
  });

  it('the header box compares counts and selects exactly the visible rows', async () => {
    await renderMenu();
    const all = () => screen.getByLabelText<HTMLInputElement>('Select all visible items');
    await click(screen.getByLabelText('Select Soda'));
    await click(screen.getByLabelText('Select Masala Chai'));
    fireEvent.change(screen.getByPlaceholderText('Search items...'), { target: { value: 'pizza' } });
    expect(all().checked).toBe(true);
    await click(all());
    expect(screen.queryByRole('button', { name: /^Delete Selected/ })).toBeNull();
    await click(all());
    expect(button('Delete Selected (2)')).toBeTruthy();
    fireEvent.change(screen.getByPlaceholderText('Search items...'), { target: { value: '' } });
    const ticked = screen.getAllByTestId('menu-row').filter((row) => within(row).getByRole<HTMLInputElement>('checkbox').checked);
    expect(ticked.map((row) => row.querySelector('.font-bold')?.textContent)).toEqual(['Margherita Pizza', 'Spicy Pizza']);
  });

  it('an edit abandoned with x leaves its values in the form for the next new item', async () => {
    await renderMenu();
    await click(button('Edit Masala Chai'));
    await click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Close' }));
    await click(button('Add Item'));
    expect(screen.getByRole('dialog', { name: 'Add Item' })).toBeTruthy();
    expect(screen.getByLabelText<HTMLInputElement>('Item Name').value).toBe('Masala Chai');
    await submit();
    expect(storedItems().filter((i) => i.name === 'Masala Chai')).toHaveLength(2);
    expect((await queue()).map((e) => e.type)).toEqual(['CREATE_MENU_ITEM']);
  });
});

describe('online', () => {
  beforeEach(() => {
    online = true;
  });

  it('shows only the latest load when an older one ends after it', async () => {
    const pending: Array<(data: MenuItem[]) => void> = [];
    vi.spyOn(menuApi, 'getCategories').mockResolvedValue({ data: categories } as never);
    vi.spyOn(menuApi, 'getItems').mockImplementation(
      () => new Promise((resolve) => pending.push((data) => resolve({ data } as never))) as never,
    );
    await renderMenu();
    await click(button('Drinks'));
    expect(pending).toHaveLength(2);
    await act(async () => {
      pending[1](items);
      await drainTasks();
    });
    expect(rowNames()).toEqual(['Masala Chai', 'Soda']);
    await act(async () => {
      pending[0](items);
      await drainTasks();
    });
    expect(rowNames()).toEqual(['Masala Chai', 'Soda']);
  });

  it('a save pressed twice while its call runs creates the item once', async () => {
    vi.spyOn(menuApi, 'getCategories').mockResolvedValue({ data: categories } as never);
    vi.spyOn(menuApi, 'getItems').mockResolvedValue({ data: items } as never);
    let finish: () => void = () => {};
    const create = vi.spyOn(menuApi, 'createItem').mockImplementation(
      () => new Promise((resolve) => (finish = () => resolve({ data: items[0] } as never))) as never,
    );
    await renderMenu();
    await click(button('Add Item'));
    type('Item Name', 'Tea');
    fireEvent.change(screen.getByLabelText('Category'), { target: { value: 'c-drink' } });
    await submit();
    await submit();
    await act(async () => {
      finish();
      await drainTasks();
    });
    expect(create).toHaveBeenCalledTimes(1);
    expect(create).toHaveBeenCalledWith({ name: 'Tea', price: 0, categoryId: 'c-drink', image: '🍕', isAvailable: true, restaurantId: R });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('failed changes alert and change nothing; a failed load falls back to the copies quietly', async () => {
    vi.spyOn(menuApi, 'getCategories').mockResolvedValue({ data: [{ id: 'c-new', name: 'Fresh' }] } as never);
    vi.spyOn(menuApi, 'getItems').mockRejectedValue(new Error('down'));
    vi.spyOn(menuApi, 'bulkDelete').mockRejectedValue(new Error('down'));
    vi.spyOn(menuApi, 'deleteItem').mockRejectedValue(new Error('down'));
    await renderMenu();
    expect(screen.getByRole('button', { name: 'Fresh' })).toBeTruthy();
    expect(rowNames()).toEqual(['Margherita Pizza', 'Spicy Pizza', 'Masala Chai', 'Soda']);
    expect(console.error).toHaveBeenCalledWith('Failed to fetch menu data, attempting fallback...', expect.anything());
    expect(alerts).toEqual([]);
    await click(screen.getByLabelText('Select Soda'));
    await click(button('Delete Selected (1)'));
    await click(button('Delete Soda'));
    expect(alerts).toEqual(['Failed to delete selected items.', 'Failed to delete']);
    expect(button('Delete Selected (1)')).toBeTruthy();
    expect((await queue())).toEqual([]);
  });
});
