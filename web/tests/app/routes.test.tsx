import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter, useLocation } from 'react-router';
import { afterEach, describe, expect, test, vi } from 'vitest';

// Here only where the guard lets a user land matters, so every screen is a stand-in: a real one
// goes on reading the service and the local copies after its test has ended, and a read that
// outlives the file's page fails the whole run. Mocking the screen modules themselves is not
// enough: the shell's prefetch of every screen at once can still load a real one.
vi.mock('../../app/screens', () => {
  const standIn = (title: string) => () => Promise.resolve({ default: () => <h1>{title}</h1> });
  return {
    loadScreen: {
      dashboard: standIn('Dashboard'),
      pos: standIn('POS Order'),
      tables: standIn('Tables'),
      menu: standIn('Menu'),
      coupons: standIn('Coupons'),
      analytics: standIn('Analytics'),
      settings: standIn('Settings'),
      network: standIn('Network'),
      explorer: standIn('Restaurants'),
    },
    prefetchScreens: () => undefined,
  };
});

import { AppRoutes } from '../../app/App';
import { clearToken, setToken } from '../../lib/authToken';
import type { User } from '../../lib/types';
import { useAppStore } from '../../store/appStore';

function Where() {
  const { pathname } = useLocation();
  return <output data-testid="where">{pathname}</output>;
}

function userWith(role: string | undefined): User {
  return { id: 'u1', name: 'Asha', email: 'asha@example.com', role: role as User['role'], restaurantId: 'r1' };
}

async function openAt(route: string, opts: { role?: string; noRole?: boolean; token?: boolean; user?: boolean }) {
  if (opts.token !== false) await setToken('tok');
  if (opts.user !== false) useAppStore.setState({ user: userWith(opts.noRole ? undefined : opts.role) });
  render(
    <MemoryRouter initialEntries={[route]}>
      <AppRoutes />
      <Where />
    </MemoryRouter>,
  );
  return screen.getByTestId('where');
}

afterEach(() => {
  cleanup();
  clearToken();
  useAppStore.setState({ user: null, currentOrder: [], localOrdersPath: null });
});

describe('RoleGuard', () => {
  test.each([
    ['ADMIN', '/', '/'],
    ['STAFF', '/', '/pos'],
    ['SUPER_ADMIN', '/', '/super-admin-dashboard'],
    ['ADMIN', '/pos', '/pos'],
    ['STAFF', '/tables', '/tables'],
    ['STAFF', '/menu', '/pos'],
    ['STAFF', '/analytics', '/pos'],
    ['SUPER_ADMIN', '/pos', '/super-admin-dashboard'],
    ['SUPER_ADMIN', '/super-admin', '/super-admin'],
    ['ADMIN', '/super-admin', '/'],
    ['ADMIN', '/coupons', '/coupons'],
    ['ADMIN', '/no-such-route', '/'],
    ['STAFF', '/no-such-route', '/pos'],
    ['SUPER_ADMIN', '/no-such-route', '/super-admin-dashboard'],
    ['ADMIN', '/settings', '/settings'],
    ['STAFF', '/settings', '/settings'],
    ['SUPER_ADMIN', '/settings', '/settings'],
    ['WAITER', '/menu', '/'],
    ['WAITER', '/settings', '/settings'],
  ])('%s opening %s lands on %s', async (role, route, landing) => {
    const where = await openAt(route, { role });
    // A redirect to a screen whose code is still loading lands once it has loaded.
    await waitFor(() => expect(where.textContent).toBe(landing), { timeout: 15_000 });
  });

  test.each([
    ['no token', { role: 'ADMIN', token: false }],
    ['no user', { user: false }],
    ['nobody', { token: false, user: false }],
  ])('with %s every route shows the sign-in screen', async (_case, opts) => {
    expect((await openAt('/pos', opts)).textContent).toBe('/login');
    expect(screen.getByRole('button', { name: /Sign In/ })).toBeTruthy();
  });

  test('a user without a role is admitted by no role list', async () => {
    expect((await openAt('/pos', { noRole: true })).textContent).toBe('/');
  });

  test('a role with no home of its own sees an empty content area, not a redirect loop', async () => {
    await openAt('/', { role: 'WAITER' });
    expect(screen.getByRole('main').textContent).toBe('');
    expect(screen.getByText('Logout Account')).toBeTruthy();
  });

  test('a logout anywhere brings the sign-in screen up at once', async () => {
    const where = await openAt('/tables', { role: 'STAFF' });
    expect(where.textContent).toBe('/tables');
    act(() => useAppStore.getState().logout());
    expect(where.textContent).toBe('/login');
  });
});
