import { StrictMode } from 'react';
import { act, cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import SyncRunner from '../../sync/SyncRunner';
import type { SyncApi, SyncEnv } from '../../sync/syncRunner';
import type { SyncQueueEntry } from '../../lib/types';
import { freshKept, seed, storedDropped } from '../keptFixture';

function setOnline(online: boolean) {
  Object.defineProperty(window.navigator, 'onLine', { configurable: true, get: () => online });
}

function fakeEnv() {
  // The queues here hold table deletions only: each call of a batch removes one table.
  const removeTable = vi.fn(async (_id: string) => ({ data: {} }));
  const api: SyncApi = {
    call: (call) => removeTable(decodeURIComponent(call.path.split('/')[2])),
    batch: async (calls) => {
      const results = [];
      for (const call of calls) results.push({ status: 200, body: (await api.call(call)).data });
      return { data: { results } };
    },
  };
  const log = { error: vi.fn(), warn: vi.fn() };
  const kept = freshKept();
  const env: SyncEnv = {
    api,
    kept,
    storage: localStorage,
    events: window,
    isOnline: () => navigator.onLine,
    log,
    newId: () => crypto.randomUUID(),
    now: () => new Date(),
  };
  return { env, removeTable, log, kept };
}

const queueOf = (n: number): SyncQueueEntry[] =>
  Array.from({ length: n }, (_, i) => ({ id: `e${i}`, type: 'DELETE_TABLE', payload: { id: `t${i}` }, timestamp: 'x' }));

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
  setOnline(true);
});

describe('SyncRunner in the header', () => {
  it('sets up listeners, interval and migration once under strict mode, and never syncs by itself', async () => {
    setOnline(true);
    const added = vi.spyOn(window, 'addEventListener');
    const removed = vi.spyOn(window, 'removeEventListener');
    const intervals = vi.spyOn(window, 'setInterval');
    const cleared = vi.spyOn(window, 'clearInterval');
    const { env, removeTable, log, kept } = fakeEnv();
    await seed(kept, { orders: [{ id: 'o1', tableId: 't1' }] as never });
    const view = render(<StrictMode><SyncRunner env={env} /></StrictMode>);
    await vi.waitFor(() => expect(log.error.mock.calls.filter(([text]) => text === 'Migration error for old queue:')).toHaveLength(1), { timeout: 10_000 });
    const net = (type: string) => added.mock.calls.filter(([t]) => t === type).length - removed.mock.calls.filter(([t]) => t === type).length;
    expect(net('offline-order-queued')).toBe(1);
    expect(intervals.mock.calls.filter(([, ms]) => ms === 4000).length - cleared.mock.calls.length).toBe(1);

    await seed(kept, { queue: queueOf(1) });
    await act(async () => window.dispatchEvent(new Event('offline-order-queued')));
    await screen.findByRole('button', { name: 'Sync (1 pending)' });
    expect(removeTable).not.toHaveBeenCalled();

    await act(async () => {
      setOnline(false);
      window.dispatchEvent(new Event('offline'));
    });
    await act(async () => {
      setOnline(true);
      window.dispatchEvent(new Event('online'));
    });
    await vi.waitFor(() => expect(screen.queryByRole('button')).toBeNull(), { timeout: 10_000 });
    expect(removeTable).toHaveBeenCalledTimes(1);

    view.unmount();
    expect(net('offline-order-queued')).toBe(0);
    for (const type of ['online', 'offline']) {
      expect(added.mock.calls.filter(([t]) => t === type).length).toBe(removed.mock.calls.filter(([t]) => t === type).length);
    }
  });

  it('shows the badge and the button by connection and pending count', async () => {
    setOnline(false);
    window.dispatchEvent(new Event('offline'));
    const { env, removeTable, kept } = fakeEnv();
    render(<SyncRunner env={env} />);
    expect(screen.getByText('Offline Mode')).toBeTruthy();
    expect(screen.queryByRole('button')).toBeNull();

    await seed(kept, { queue: queueOf(2) });
    await act(async () => window.dispatchEvent(new Event('offline-order-queued')));
    const button = (await screen.findByRole('button')) as HTMLButtonElement;
    expect([button.textContent, button.disabled, button.title]).toEqual(['Sync (2 pending)', true, 'Connect to internet to sync']);

    await act(async () => {
      setOnline(true);
      window.dispatchEvent(new Event('online'));
    });
    expect(screen.getByText('Online')).toBeTruthy();
    await vi.waitFor(() => expect(screen.queryByRole('button')).toBeNull(), { timeout: 10_000 });
    expect(removeTable).toHaveBeenCalledTimes(2);
  });

  it('the button starts a run and shows "Syncing..." while it lasts', async () => {
    setOnline(true);
    const { env, removeTable, kept } = fakeEnv();
    await seed(kept, { queue: queueOf(1) });
    let finish: () => void = () => {};
    removeTable.mockImplementation(() => new Promise((resolve) => (finish = () => resolve({ data: {} }))));
    render(<SyncRunner env={env} />);
    const button = (await screen.findByRole('button')) as HTMLButtonElement;
    expect(button.title).toBe('Sync pending offline orders to server');
    await userEvent.click(button);
    await vi.waitFor(() => expect([button.textContent, button.disabled]).toEqual(['Syncing...', true]), { timeout: 10_000 });
    await vi.waitFor(() => expect(removeTable).toHaveBeenCalled(), { timeout: 10_000 });
    await act(async () => finish());
    await vi.waitFor(() => expect(screen.queryByRole('button')).toBeNull(), { timeout: 10_000 });
  });
});

describe('refused changes in the header', () => {
  const refused = (id: string, tableId: string) => ({
    entry: { id, type: 'DELETE_TABLE', payload: { id: tableId }, timestamp: 'x' },
    status: 409,
    message: 'Table has an open order',
    droppedAt: 'x',
  });

  it('shows how many wait, lists them, and sends one again or discards one only when the user says so', async () => {
    setOnline(true);
    const { env, removeTable, kept } = fakeEnv();
    await seed(kept, { dropped: [refused('d1', 't1'), refused('d2', 't2')] as never });
    const confirm = vi.spyOn(window, 'confirm').mockReturnValueOnce(false).mockReturnValue(true);
    render(<SyncRunner env={env} />);
    const user = userEvent.setup();
    await user.click(await screen.findByRole('button', { name: '2 not sent' }));
    await vi.waitFor(() => expect(screen.getAllByRole('row')).toHaveLength(3), { timeout: 10_000 });
    const rows = screen.getAllByRole('row').slice(1);
    expect(rows.map((r) => r.textContent)).toEqual([
      expect.stringContaining('Table removal'),
      expect.stringContaining('Table removal'),
    ]);
    expect(rows[0].textContent).toContain('Table has an open order');

    await user.click(screen.getAllByRole('button', { name: 'Discard' })[0]);
    expect(confirm).toHaveBeenCalledWith('Discard this change? It will never reach the server.');
    expect(screen.getAllByRole('row')).toHaveLength(3);
    await user.click(screen.getAllByRole('button', { name: 'Discard' })[0]);
    await screen.findByRole('button', { name: '1 not sent' });

    await user.click(screen.getByRole('button', { name: 'Send again' }));
    await vi.waitFor(() => expect(removeTable).toHaveBeenCalledWith('t2'), { timeout: 10_000 });
    await vi.waitFor(() => expect(screen.queryByRole('button', { name: /not sent$/ })).toBeNull(), { timeout: 10_000 });
    expect(await storedDropped(kept)).toEqual([]);
  });
});
