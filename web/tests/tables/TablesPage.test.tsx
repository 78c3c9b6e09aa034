// The floor screen over a stand-in service: what a second tap sends, and what a floor without
// a restaurant or an order without an id leads to.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { AxiosError, type AxiosResponse, type InternalAxiosRequestConfig } from 'axios';
import { MemoryRouter, Route, Routes } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { api } from '../../api';
import type { Order, Table } from '../../lib/types';
import TablesPage from '../../pages/tables/TablesPage';
import { useAppStore } from '../../store/appStore';
import { connection } from '../../sync/connection';
import { browserKeptDb } from '../../sync/keptStore';
import { knownOrder, rememberOrder } from '../../sync/localCopies';
import { UNANSWERED_PAYMENT_TEXT } from '../../sync/orderFlow';
import { jsonAnswer } from '../jsonAnswer';
import { recordAlerts } from '../recordAlerts';
import { drainTasks, storedQueue } from '../keptFixture';
import { signInStaff } from '../staffSignedIn';

const R = 'r-1';

let tables: Table[];
let sent: string[];
let alerts: string[];
// Calls held until the test lets them answer.
let held: Map<string, Array<() => void>>;

const order: Order = {
  id: 'o-1',
  billNumber: 101,
  tableId: 't-1',
  status: 'PENDING',
  items: [{ id: 'i-1', menuItemId: 'm-1', price: 60, quantity: 2, menuItem: { name: 'Lassi' } }],
  totalAmount: 120,
  discountAmount: 0,
  taxAmount: 6,
  finalAmount: 126,
};

function answer(method: string, path: string): unknown {
  switch (`${method} ${path}`) {
    case `GET /restaurants/${R}`:
      return { id: R, name: 'Bistro', gstPercentage: 5 };
    case 'GET /tables':
      return tables;
    case 'GET /orders/o-1':
      return order;
    case 'POST /orders/o-1/complete-payment':
      return { ...order, status: 'COMPLETED', paymentMethod: 'CASH' };
    case 'POST /tables':
      return { id: 't-new', number: 'T9', status: 'EMPTY' };
  }
  throw new Error(`no stand-in answer for ${method} ${path}`);
}

beforeEach(() => {
  tables = [
    { id: 't-1', number: '1', capacity: 4, status: 'OCCUPIED', currentOrderId: 'o-1' },
    { id: 't-2', number: '2', capacity: 2, status: 'OCCUPIED', currentOrderId: null },
  ];
  sent = [];
  held = new Map();
  api.defaults.adapter = async (config: InternalAxiosRequestConfig) => {
    const method = (config.method ?? 'get').toUpperCase();
    const path = config.url ?? '';
    const call = `${method} ${path}`;
    sent.push(call);
    const waiting = held.get(call);
    if (waiting) await new Promise<void>((resolve) => waiting.push(resolve));
    return jsonAnswer(config, 200, answer(method, path));
  };
  vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(true);
  alerts = recordAlerts();
  vi.spyOn(console, 'error').mockImplementation(() => {});
  signInStaff(R);
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

async function renderFloor() {
  render(
    <MemoryRouter initialEntries={['/tables']}>
      <TablesPage />
    </MemoryRouter>,
  );
  await act(drainTasks);
}

const click = (element: HTMLElement) => act(async () => {
    fireEvent.click(element);
    await drainTasks();
  });
const button = (name: string | RegExp) => screen.getByRole('button', { name });
const card = (number: string) => screen.getByTestId(`floor-table-${number}`).querySelector('button')!;
const hold = (call: string) => held.set(call, []);
const release = (call: string) => act(async () => held.get(call)!.forEach((resolve) => resolve()));

describe('a second tap while the first is under way', () => {
  it('finalizes an order once', async () => {
    await renderFloor();
    await click(card('1'));
    await click(button('Get Bill / Preview'));
    hold('POST /orders/o-1/complete-payment');
    await click(button('Complete Order & Finalize'));
    await click(button('Complete Order & Finalize'));
    await release('POST /orders/o-1/complete-payment');
    expect(sent.filter((call) => call === 'POST /orders/o-1/complete-payment')).toHaveLength(1);
    expect(alerts).toEqual(['Order finalized successfully!']);
  });

  it('adds a table once', async () => {
    await renderFloor();
    await click(button('Add Table'));
    fireEvent.change(screen.getByLabelText('Table Number / Label'), { target: { value: 'T9' } });
    hold('POST /tables');
    const submit = screen.getByRole('dialog', { name: 'New Table' }).querySelector('button[type="submit"]') as HTMLElement;
    await click(submit);
    await click(submit);
    await release('POST /tables');
    expect(sent.filter((call) => call === 'POST /tables')).toHaveLength(1);
    expect(screen.queryByRole('dialog', { name: 'New Table' })).toBeNull();
  });
});

describe('the new-table form', () => {
  async function addTable(labelText: string) {
    await click(button('Add Table'));
    fireEvent.change(screen.getByLabelText('Table Number / Label'), { target: { value: labelText } });
    const submit = screen.getByRole('dialog', { name: 'New Table' }).querySelector('button[type="submit"]') as HTMLElement;
    await click(submit);
    return submit;
  }

  it('refuses a label of blanks only, online and offline, and sends nothing', async () => {
    await renderFloor();
    await addTable('   ');
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    await click(screen.getByRole('dialog', { name: 'New Table' }).querySelector('button[type="submit"]') as HTMLElement);
    expect(screen.getByRole('alert').textContent).toBe('Table label cannot be blank.');
    expect(sent.filter((call) => call === 'POST /tables')).toEqual([]);
    expect(localStorage.getItem('offline_sync_queue') ?? '[]').not.toContain('CREATE_TABLE');
  });

  it('sends the label without its surrounding blanks', async () => {
    await renderFloor();
    let body: unknown;
    const answerAll = api.defaults.adapter as (config: InternalAxiosRequestConfig) => Promise<AxiosResponse>;
    api.defaults.adapter = async (config: InternalAxiosRequestConfig) => {
      if (config.method === 'post') body = JSON.parse(String(config.data));
      return answerAll(config);
    };
    await addTable('  Patio 3 ');
    expect(body).toMatchObject({ number: 'Patio 3' });
  });

  it("shows the service's reason when it refuses the table", async () => {
    await renderFloor();
    api.defaults.adapter = async (config: InternalAxiosRequestConfig) => {
      if (config.method === 'post') {
        throw new AxiosError('refused', 'ERR_BAD_REQUEST', config, {}, jsonAnswer(config, 409, { message: 'A table with this label exists' }));
      }
      return jsonAnswer(config, 200, answer((config.method ?? 'get').toUpperCase(), config.url ?? ''));
    };
    await addTable('T1');
    expect(alerts).toEqual(['A table with this label exists']);
    expect(screen.getByRole('dialog', { name: 'New Table' })).toBeTruthy();
  });

  it('offline, the second tap of a double tap on "Add Table" does not open the new card', async () => {
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    render(
      <MemoryRouter initialEntries={['/tables']}>
        <Routes>
          <Route path="/tables" element={<TablesPage />} />
          <Route path="/pos" element={<p>order screen</p>} />
        </Routes>
      </MemoryRouter>,
    );
    await act(async () => {});
    await addTable('T9');
    // The dialog closed under the pointer; the tap that follows lands on the new card.
    await act(async () => void fireEvent.click(card('T9'), { detail: 2 }));
    expect(screen.queryByText('order screen')).toBeNull();
    await act(async () => void fireEvent.click(card('T9'), { detail: 1 }));
    expect(screen.getByText('order screen')).toBeTruthy();
  });
});

describe('nothing to act on', () => {
  it('without a restaurant nothing is fetched and the empty-floor message stays away', async () => {
    useAppStore.setState({ user: { id: 'u-2', name: 'Ravi', email: 'r@x', role: 'STAFF', restaurantId: null } });
    await renderFloor();
    expect(sent).toEqual([]);
    expect(screen.queryByText('No Tables Configured')).toBeNull();
  });

  it.each(['Print KOT', 'Get Bill / Preview'])('an occupied table without an order id: "%s" does nothing', async (name) => {
    await renderFloor();
    await click(card('2'));
    await click(button(name));
    expect(sent.filter((call) => call.includes('/orders'))).toEqual([]);
    expect(alerts).toEqual([]);
    expect(screen.getByText('This table is currently occupied.')).toBeTruthy();
  });
});

describe('a fresh table list', () => {
  it('drops the copies of orders no table holds any more', async () => {
    rememberOrder(R, order);
    rememberOrder(R, { ...order, id: 'o-paid-elsewhere', tableId: 't-2' });
    await renderFloor();
    expect([knownOrder(R, 'o-1')?.id, knownOrder(R, 'o-paid-elsewhere')]).toEqual(['o-1', null]);
  });
});

describe('refusals show their reason; no answer takes the offline way', () => {
  const queue = () => storedQueue(browserKeptDb());
  /** Answers `call` with `reply` (a refusal, a page in place of the service, or nothing), the rest as usual. */
  const standIn = (call: string, reply: { status: number; data: unknown } | { page: string } | 'no answer') => {
    api.defaults.adapter = async (config: InternalAxiosRequestConfig) => {
      const method = (config.method ?? 'get').toUpperCase();
      if (`${method} ${config.url}` !== call) return jsonAnswer(config, 200, answer(method, config.url ?? ''));
      if (reply === 'no answer') throw new AxiosError('Network Error', AxiosError.ERR_NETWORK, config, {});
      if ('page' in reply) return { data: reply.page, status: 200, statusText: 'OK', headers: { 'content-type': 'text/html' }, config } as AxiosResponse;
      throw new AxiosError('refused', 'ERR_BAD_REQUEST', config, {}, jsonAnswer(config, reply.status, reply.data));
    };
  };
  const finalize = async () => {
    await click(card('1'));
    await click(button('Get Bill / Preview'));
    await click(button('Complete Order & Finalize'));
  };

  beforeEach(() => {
    connection.answered();
    tables.push({ id: 't-3', number: '3', capacity: 2, status: 'EMPTY', currentOrderId: null });
  });

  it.each([
    { name: "the service's reason", reply: { status: 404, data: { message: 'Order not found' } }, shown: 'Order not found' },
    { name: "a proxy's page, no reason", reply: { status: 502, data: '<html>Bad Gateway</html>' }, shown: 'Failed to finalize order' },
  ])('a refused payment shows $name and keeps the preview', async ({ reply, shown }) => {
    await renderFloor();
    standIn('POST /orders/o-1/complete-payment', reply);
    await finalize();
    expect(alerts).toEqual([shown]);
    expect(screen.getByTestId('bill-document')).toBeTruthy();
    expect(await queue()).toEqual([]);
  });

  it('a payment answered with a page is queued at its bill, and the user is told', async () => {
    await renderFloor();
    standIn('POST /orders/o-1/complete-payment', { page: '<html>Sign in to the Wi-Fi</html>' });
    await finalize();
    expect(alerts).toEqual([UNANSWERED_PAYMENT_TEXT]);
    expect((await queue()).map((q) => [q.type, q.payload.id, q.payload.billedAmount])).toEqual([['COMPLETE_PAYMENT', 'o-1', 126]]);
  });

  it.each([
    { name: 'refused: its reason, the table stays', reply: { status: 409, data: { message: 'Table 3 holds an open order' } }, alerts: ['Table 3 holds an open order'], queued: [] },
    { name: 'no answer: removed here and queued', reply: 'no answer' as const, alerts: [], queued: [['DELETE_TABLE', 't-3']] },
  ])('deleting a table $name', async ({ reply, alerts: shown, queued }) => {
    vi.spyOn(window, 'confirm').mockReturnValue(true);
    await renderFloor();
    standIn('DELETE /tables/t-3', reply);
    await click(screen.getByRole('button', { name: 'Delete table 3' }));
    expect(alerts).toEqual(shown);
    expect((await queue()).map((q) => [q.type, q.payload.id])).toEqual(queued);
    expect(screen.queryByTestId('floor-table-3') !== null).toBe(queued.length === 0);
  });

  it.each([
    { name: 'a page', page: '<html>Sign in to the Wi-Fi</html>' },
    { name: 'another record', page: JSON.stringify({ tables: [] }) },
  ])('a table list answered with $name shows the copy, as with no answer', async ({ page }) => {
    localStorage.setItem(`pos_tables_${R}`, JSON.stringify([{ id: 't-9', number: '9', capacity: 4, status: 'EMPTY' }]));
    standIn('GET /tables', { page });
    await renderFloor();
    expect(screen.getByTestId('floor-table-9')).toBeTruthy();
    expect(screen.queryByTestId('floor-table-1')).toBeNull();
  });

  it('a move that gets no answer is the offline case', async () => {
    await renderFloor();
    standIn('POST /orders/o-1/transfer', 'no answer');
    await click(card('1'));
    await click(button('Transfer Table'));
    await click(screen.getByTestId('move-to-3'));
    expect(alerts).toEqual(['Transfer Table is only available when online to prevent sync conflicts.']);
  });
});
