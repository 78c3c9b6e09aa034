import { afterEach, describe, expect, test, vi } from 'vitest';

type Desktop = typeof import('../../lib/desktop');
const w = window as unknown as Record<string, unknown>;
const BRIDGE_NAMES = ['__PLOVANI__', '__PLOVANI_INTERNALS__', '__PLOVANI_IPC__'];

// The module decides once, when first evaluated, whether it runs in the desktop host.
async function loadWith(globals: Record<string, unknown>): Promise<Desktop> {
  Object.assign(w, globals);
  vi.resetModules();
  return import('../../lib/desktop');
}

function oneTimeGlobals(): string[] {
  return Object.keys(w).filter((k) => /^_\d+$/.test(k));
}

afterEach(() => {
  for (const name of BRIDGE_NAMES) delete w[name];
  for (const name of oneTimeGlobals()) delete w[name];
  vi.restoreAllMocks();
});

describe('in a plain browser', () => {
  test('the wrappers give their empty values without calling or logging', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const d = await loadWith({});
    expect(d.isDesktopHost).toBe(false);
    expect(await d.selectDirectory()).toBeNull();
    expect(await d.saveCsvFile('"a"', 'x.csv')).toBe(false);
    expect(await d.saveOrderLocally({ id: 'o1' }, '/srv/orders')).toBeNull();
    await expect(d.invokeNative('select_directory')).rejects.toThrow(d.NOT_DESKTOP_MESSAGE);
    expect(errors).not.toHaveBeenCalled();
  });

  test('a bridge installed after the script loaded is never noticed', async () => {
    const d = await loadWith({});
    const invoke = vi.fn(async () => '/late');
    w.__PLOVANI__ = { core: { invoke } };
    expect(d.isDesktopHost).toBe(false);
    expect(await d.selectDirectory()).toBeNull();
    expect(invoke).not.toHaveBeenCalled();
  });
});

describe('invokeNative', () => {
  test.each<[string, (answer: (v: unknown) => unknown) => Record<string, unknown>]>([
    ['core.invoke', (answer) => ({ __PLOVANI__: { core: { invoke: vi.fn(async (...a: unknown[]) => answer(a)) } } })],
    ['invoke on the global object', (answer) => ({ __PLOVANI__: { invoke: vi.fn(async (...a: unknown[]) => answer(a)) } })],
  ])('%s receives the name and arguments and its answer comes back', async (_way, make) => {
    const seen: unknown[] = [];
    const d = await loadWith(make((a) => (seen.push(a), '/path/log.csv')));
    expect(await d.invokeNative('save_csv_file', { content: 'c', defaultName: 'n.csv' })).toBe('/path/log.csv');
    expect(seen).toEqual([['save_csv_file', { content: 'c', defaultName: 'n.csv' }]]);
  });

  test('the first way found is used, even when it fails', async () => {
    const other = vi.fn(async () => 'other');
    const d = await loadWith({
      __PLOVANI__: { core: { invoke: async () => Promise.reject('Failed to write: disk full') }, invoke: other },
      __PLOVANI_INTERNALS__: { ipc: other },
    });
    await expect(d.invokeNative('save_csv_file', {})).rejects.toBe('Failed to write: disk full');
    expect(other).not.toHaveBeenCalled();
  });

  test.each([
    ['answers', '_callback', 'C:\\Orders'],
    ['rejects', '_error', 'Failed to create directory'],
  ])('the ipc way settles once when the host %s and leaves no global behind', async (_how, which, value) => {
    const messages: Record<string, unknown>[] = [];
    const d = await loadWith({
      __PLOVANI_INTERNALS__: {
        ipc: (message: Record<string, unknown>) => {
          messages.push(message);
          const name = String(message[which === '_callback' ? 'callback' : 'error']);
          queueMicrotask(() => (w[name] as (v: unknown) => void)(value));
        },
      },
    });
    const result = d.invokeNative('save_order_locally', { orderJson: '{}', targetDir: 'C:\\Orders' });
    expect(oneTimeGlobals()).toHaveLength(2);
    if (which === '_callback') await expect(result).resolves.toBe(value);
    else await expect(result).rejects.toBe(value);
    expect(oneTimeGlobals()).toEqual([]);
    const [m] = messages;
    const n = Number(String(m.callback).slice(1));
    expect(Number.isInteger(n) && n >= 0 && n < 1_000_000).toBe(true);
    expect(m).toEqual({ cmd: 'save_order_locally', callback: `_${n}`, error: `_${n + 1}`, orderJson: '{}', targetDir: 'C:\\Orders' });
  });

  test('an ipc that throws leaves no global behind', async () => {
    const d = await loadWith({ __PLOVANI_INTERNALS__: { ipc: () => { throw new Error('channel closed'); } } });
    await expect(d.invokeNative('select_directory')).rejects.toThrow('channel closed');
    expect(oneTimeGlobals()).toEqual([]);
  });

  test('a bridge name set to null still marks the desktop host, and the missing interface is an error', async () => {
    const d = await loadWith({ __PLOVANI_IPC__: null });
    expect(d.isDesktopHost).toBe(true);
    await expect(d.invokeNative('select_directory')).rejects.toThrow(d.NO_BRIDGE_MESSAGE);
  });
});

describe('wrappers in the desktop host', () => {
  async function withInvoke(impl: (name: string, args?: Record<string, unknown>) => Promise<unknown>) {
    const invoke = vi.fn(impl);
    const d = await loadWith({ __PLOVANI__: { core: { invoke } } });
    return { d, invoke };
  }

  test('selectDirectory calls without arguments and passes a cancel through silently', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { d, invoke } = await withInvoke(async () => null);
    expect(await d.selectDirectory()).toBeNull();
    expect(invoke).toHaveBeenCalledWith('select_directory', undefined);
    expect(errors).not.toHaveBeenCalled();
  });

  test('saveOrderLocally serialises the order, dates as ISO text, and gives the log path', async () => {
    const { d, invoke } = await withInvoke(async () => '/srv/orders/LocalOrders/May_2026_Orders.csv');
    const order = { id: 'o1', createdAt: new Date(Date.UTC(2026, 4, 3, 10, 0, 0)), note: undefined };
    expect(await d.saveOrderLocally(order, '/srv/orders')).toBe('/srv/orders/LocalOrders/May_2026_Orders.csv');
    expect(invoke).toHaveBeenCalledWith('save_order_locally', {
      orderJson: '{"id":"o1","createdAt":"2026-05-03T10:00:00.000Z"}',
      targetDir: '/srv/orders',
    });
  });

  test.each([[''], [null], [undefined]])('saveOrderLocally with folder %j calls nothing', async (folder) => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { d, invoke } = await withInvoke(async () => 'x');
    expect(await d.saveOrderLocally({ id: 'o1' }, folder)).toBeNull();
    expect(invoke).not.toHaveBeenCalled();
    expect(errors).not.toHaveBeenCalled();
  });

  test.each<[string, (d: Desktop) => Promise<unknown>, unknown]>([
    ['selectDirectory', (d) => d.selectDirectory(), null],
    ['saveCsvFile', (d) => d.saveCsvFile('"a"', 'orders.csv'), false],
    ['saveOrderLocally', (d) => d.saveOrderLocally({ id: 'o1' }, 'Z:\\gone'), null],
  ])('%s turns a rejection into its empty value after one console error', async (_name, call, empty) => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { d } = await withInvoke(async () => Promise.reject('Failed to open file: no such drive'));
    expect(await call(d)).toBe(empty);
    expect(errors).toHaveBeenCalledTimes(1);
    expect(errors.mock.calls[0]).toContain('Failed to open file: no such drive');
  });

  test('an order that cannot be serialised gives null instead of throwing', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { d, invoke } = await withInvoke(async () => 'x');
    const order: Record<string, unknown> = { id: 'o1' };
    order.self = order;
    expect(await d.saveOrderLocally(order, '/srv/orders')).toBeNull();
    expect(invoke).not.toHaveBeenCalled();
  });

  test('saveCsvFile passes content and name through and gives the host answer', async () => {
    const { d, invoke } = await withInvoke(async () => true);
    expect(await d.saveCsvFile('"a","b"\n"1","2"', 'orders_export_2026-05-03.csv')).toBe(true);
    expect(invoke).toHaveBeenCalledWith('save_csv_file', { content: '"a","b"\n"1","2"', defaultName: 'orders_export_2026-05-03.csv' });
  });

  // An alert shown right after the save dialog closed would hold the page before it has drawn
  // the window again, which then stays blank behind the alert.
  test('saveCsvFile answers only after the page has drawn a frame', async () => {
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => frames.push(callback));
    const { d } = await withInvoke(async () => true);
    let answered = false;
    const saving = d.saveCsvFile('"a"', 'orders.csv').then((saved) => (answered = saved));
    await vi.waitFor(() => expect(frames).toHaveLength(1));
    expect(answered).toBe(false);
    frames.shift()!(0);
    await vi.waitFor(() => expect(frames).toHaveLength(1));
    frames.shift()!(0);
    expect(await saving).toBe(true);
    vi.unstubAllGlobals();
  });
});
