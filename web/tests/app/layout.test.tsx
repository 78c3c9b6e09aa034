import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { MemoryRouter, Route, Routes } from 'react-router';
import { afterEach, describe, expect, test } from 'vitest';
import AppLayout from '../../app/AppLayout';
import { visibleEntries } from '../../app/sidebar';
import { clearToken, getToken, setToken } from '../../lib/authToken';
import type { User } from '../../lib/types';
import { useAppStore } from '../../store/appStore';

afterEach(() => {
  cleanup();
  clearToken();
  useAppStore.setState({ user: null, currentOrder: [], localOrdersPath: null });
});

const entries = (role: string | undefined, search: string) =>
  visibleEntries(role, search).map((e) => `${e.label} ${e.route}`);

describe('sidebar filter', () => {
  test.each<[string | undefined, string, string[]]>([
    ['ADMIN', '', ['Dashboard /', 'POS Order /pos', 'Table Mgmt /tables', 'Menu Mgmt /menu', 'Coupons /coupons', 'Analytics /analytics', 'Settings /settings']],
    ['STAFF', '', ['POS Order /pos', 'Table Mgmt /tables', 'Settings /settings']],
    ['SUPER_ADMIN', '', ['Dashboard /super-admin-dashboard', 'Restaurants /super-admin', 'Settings /settings']],
    ['ADMIN', 'MGMT', ['Table Mgmt /tables', 'Menu Mgmt /menu']],
    ['STAFF', 'mGmt', ['Table Mgmt /tables']],
    ['SUPER_ADMIN', 'dash', ['Dashboard /super-admin-dashboard']],
    [undefined, '', ['POS Order /pos', 'Table Mgmt /tables', 'Settings /settings']],
    ['WAITER', '', []],
    ['ADMIN', 'mgmt ', []],
  ])('%s searching %j sees %j', (role, search, expected) => {
    expect(entries(role, search)).toEqual(expected);
  });
});

function renderShell(user: Partial<User>, at = '/pos') {
  useAppStore.setState({ user: user as User, localOrdersPath: '/srv/orders', currentOrder: [{ id: 'm1', name: 'Tea', price: 40, quantity: 1 }] });
  render(
    <MemoryRouter initialEntries={[at]}>
      <Routes>
        <Route path="/login" element={<h1>Sign-in screen</h1>} />
        <Route path="/" element={<AppLayout />}>
          <Route path="pos" element={<h1>Order screen</h1>} />
        </Route>
      </Routes>
    </MemoryRouter>,
  );
}

describe('shell', () => {
  test('the header shows the user and the current entry is marked', () => {
    renderShell({ id: 'u1', name: 'Ravi', role: 'STAFF' });
    const header = screen.getByRole('banner');
    expect(within(header).getByText('Ravi')).toBeTruthy();
    expect(within(header).getByText('STAFF')).toBeTruthy();
    expect(within(header).getByText('R')).toBeTruthy();
    expect(screen.getByRole('link', { name: 'POS Order' }).getAttribute('aria-current')).toBe('page');
    expect(screen.getByRole('link', { name: 'Table Mgmt' }).getAttribute('aria-current')).toBeNull();
    expect(screen.getByRole('heading', { name: 'Order screen' })).toBeTruthy();
  });

  test('a user without name or role gets the fallbacks', () => {
    renderShell({ id: 'u1' });
    const header = screen.getByRole('banner');
    expect(within(header).getByText('Administrator')).toBeTruthy();
    expect(within(header).getByText('Staff')).toBeTruthy();
    expect(within(header).getByText('A')).toBeTruthy();
  });

  test('the search narrows the entries as typed', () => {
    renderShell({ id: 'u1', name: 'Ravi', role: 'ADMIN' });
    fireEvent.change(screen.getByPlaceholderText('Search features...'), { target: { value: 'mgmt' } });
    expect(screen.getAllByRole('link').map((a) => a.textContent)).toEqual(['Table Mgmt', 'Menu Mgmt']);
  });

  test('logout signs out, empties the cart, keeps the orders folder and goes to the sign-in screen', async () => {
    await setToken('tok');
    renderShell({ id: 'u1', name: 'Ravi', role: 'STAFF' });
    fireEvent.click(screen.getByRole('button', { name: 'Logout Account' }));
    expect(screen.getByRole('heading', { name: 'Sign-in screen' })).toBeTruthy();
    const { user, currentOrder, localOrdersPath } = useAppStore.getState();
    expect({ user, currentOrder, localOrdersPath }).toEqual({ user: null, currentOrder: [], localOrdersPath: '/srv/orders' });
    expect(getToken()).toBeNull();
  });
});
