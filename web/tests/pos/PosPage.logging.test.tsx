// What the order-taking screen hands to the desktop host's order log, through the real bridge
// wrapper and a stand-in for the host's bridge object.
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Table } from '../../lib/types';
import { useAppStore } from '../../store/appStore';
import { drainTasks } from '../keptFixture';

// The host installs its bridge before the page's script runs, so it must exist before any import.
const host = vi.hoisted(() => {
  const calls: Array<{ name: string; args: { orderJson: string; targetDir: string } }> = [];
  let release: (() => void) | null = null;
  const invoke = (name: string, args: { orderJson: string; targetDir: string }) => {
    calls.push({ name, args });
    return new Promise((resolve) => (release = () => resolve('/orders/LocalOrders/x.csv')));
  };
  (globalThis as Record<string, unknown>).__PLOVANI__ = { core: { invoke } };
  return { calls, answer: () => release?.() };
});

const { default: PosPage } = await import('../../pages/pos/PosPage');

const R = 'r-1';
const FOLDER = '/home/till/orders';
const tables: Table[] = [{ id: 't-1', number: '1', status: 'EMPTY', currentOrderId: null }];

beforeEach(() => {
  vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(window, 'confirm').mockReturnValue(true);
  vi.spyOn(window, 'alert').mockImplementation(() => {});
  localStorage.setItem(`pos_tables_${R}`, JSON.stringify(tables));
  localStorage.setItem(
    `pos_menu_items_${R}`,
    JSON.stringify([{ id: 'm-1', name: 'Veg Biryani', price: 100, category: { id: 'c', name: 'Mains' } }]),
  );
  useAppStore.setState({
    user: { id: 'u', name: 'Asha', email: 'a@x', role: 'STAFF', restaurantId: R },
    currentOrder: [],
    localOrdersPath: FOLDER,
  });
  host.calls.length = 0;
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const click = (element: HTMLElement) => act(async () => {
    fireEvent.click(element);
    await drainTasks();
  });
const logged = () => host.calls.map((c) => ({ ...c, order: JSON.parse(c.args.orderJson) as Record<string, unknown> }));

async function placeOnTableOne() {
  render(
    <MemoryRouter initialEntries={['/pos']}>
      <PosPage />
    </MemoryRouter>,
  );
  await act(drainTasks);
  await click(screen.getByTestId('table-tile-1'));
  await click(screen.getByTestId('menu-card'));
  await click(screen.getByRole('button', { name: 'Place Order' }));
}

describe('order log', () => {
  it('logs placing and completion, opens each bill only once the host answered, and never logs previews', async () => {
    await placeOnTableOne();
    expect(logged()).toHaveLength(1);
    const [placed] = logged();
    expect(placed.name).toBe('save_order_locally');
    expect(placed.args.targetDir).toBe(FOLDER);
    expect(placed.order).toMatchObject({ tableName: '1', status: 'PENDING', isDraft: true });
    expect(placed.order).not.toHaveProperty('timestamp');
    expect(String(placed.order.billNumber)).toMatch(/^OFF-\d{4}$/);
    expect(screen.queryByTestId('bill-document')).toBeNull();
    await act(async () => {
      host.answer();
      await drainTasks();
    });
    expect(screen.getByTestId('bill-document')).toBeTruthy();

    await click(within(screen.getByTestId('bill-document')).getByRole('button', { name: 'Go Back' }));
    await click(screen.getByRole('button', { name: 'Table 1 (Change)' }));
    await click(screen.getByTestId('table-tile-1'));
    await click(screen.getByRole('button', { name: 'Print KOT' }));
    await click(within(screen.getByTestId('bill-document')).getByRole('button', { name: 'Go Back' }));
    await click(screen.getByRole('button', { name: 'Table 1 (Change)' }));
    await click(screen.getByTestId('table-tile-1'));
    await click(screen.getByRole('button', { name: 'Get Bill / Preview' }));
    expect(logged()).toHaveLength(1);

    await click(within(screen.getByTestId('bill-document')).getByRole('button', { name: 'Complete Order & Finalize' }));
    expect(logged()).toHaveLength(2);
    expect(logged()[1].order).toMatchObject({
      id: placed.order.id,
      billNumber: placed.order.billNumber,
      status: 'COMPLETED',
      isFinalBill: true,
      isDraft: false,
    });
    await act(async () => {
      host.answer();
      await drainTasks();
    });
    expect(screen.getByTestId('bill-document').textContent).toContain('STATUS: PAID / FINAL');
  });

  it('calls nothing without an orders folder', async () => {
    useAppStore.setState({ localOrdersPath: null });
    await placeOnTableOne();
    expect(host.calls).toHaveLength(0);
    expect(screen.getByTestId('bill-document')).toBeTruthy();
  });
});
