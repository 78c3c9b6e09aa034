// The replay against the real back-office when what the terminal believes and what happened
// part: a batch whose answer was lost is sent again, and the terminal's clock is moved while
// an order waits to be sent.
import { IDBFactory } from 'fake-indexeddb';
import { describe, expect, test } from 'vitest';
import type { SyncEntryType } from '../lib/types';
import { openKeptDb } from '../sync/keptStore';
import { enqueueOperation, type QueueEnv, type SyncPayloads } from '../sync/offlineQueue';
import { createSyncRunner, type ReplayCall, type SyncApi } from '../sync/syncRunner';
import { storedDropped, storedQueue } from '../tests/keptFixture';
import { DEMO } from './harness';
import { answerDialogs, completeFromCart, openPos, placeFor, queueLength, serviceOrders, serviceSuite } from './posSteps';

const live = serviceSuite(DEMO.admin);

describe('a batch sent again after its answer was lost', () => {
  test('every change the service made counts as sent; nothing waits in "not sent"', async () => {
    const call = live.service.send;
    const rid = live.service.restaurantId;
    const made = async (path: string, body: Record<string, unknown>) => {
      const answer = await call('POST', path, { ...body, restaurantId: rid });
      expect(answer.status, JSON.stringify(answer.data)).toBe(201);
      return (answer.data as { id: string }).id;
    };
    const category = await made('/categories', { name: 'Monsoon Specials' });
    const edited = await made('/menu-items', { name: 'Corn Bhel', price: 80, categoryId: category });
    const removed = await made('/menu-items', { name: 'Kokum Sherbet', price: 60, categoryId: category });
    const coupon = await made('/coupons', { code: 'RAIN15', discountPercentage: 15 });
    const table = await made('/tables', { number: 'Verandah 2', capacity: 2 });

    // Changes made on a terminal without a connection, as the screens queue them.
    const kept = openKeptDb(new IDBFactory(), null);
    const storage = { length: 0, key: () => null, getItem: () => null, setItem: () => {}, removeItem: () => {} };
    const queueEnv: QueueEnv = { kept, storage, events: { dispatchEvent: () => true }, newId: () => crypto.randomUUID(), now: () => new Date() };
    const queue = async <T extends SyncEntryType>(type: T, payload: SyncPayloads[T]) => enqueueOperation(type, payload, queueEnv);
    await queue('UPDATE_MENU_ITEM', { id: edited, name: 'Masala Corn Bhel', price: 90, categoryId: category, image: '🌽', isAvailable: true });
    await queue('DELETE_MENU_ITEM', { id: removed });
    await queue('DELETE_CATEGORY', { id: category });
    await queue('DELETE_COUPON', { id: coupon });
    await queue('DELETE_TABLE', { id: table });
    await queue('CREATE_COUPON', { id: 'offline-coupon', code: 'DRIZZLE5', discountPercentage: 5, restaurantId: rid });
    await queue('CREATE_TABLE', { id: 'offline-table', number: 'Verandah 3', capacity: 4, restaurantId: rid, status: 'EMPTY' });

    const batches: number[] = [];
    let loseNext = true;
    const api: SyncApi = {
      call: () => Promise.reject(new Error('the replay sends batches here')),
      batch: async (calls: ReplayCall[]) => {
        const answer = await call('POST', '/sync/batch', { calls });
        batches.push(calls.length);
        expect(answer.status).toBe(200);
        if (loseNext) {
          // The service made every call; the terminal never hears of it.
          loseNext = false;
          throw Object.assign(new Error('Network Error'), { isAxiosError: true, request: {} });
        }
        return { data: answer.data };
      },
    };
    const log = { error: () => {}, warn: () => {} };
    const runner = createSyncRunner({ api, kept, storage, events: { dispatchEvent: () => true }, isOnline: () => true, log, newId: () => crypto.randomUUID(), now: () => new Date() });
    await runner.runSync();
    expect((await storedQueue(kept)).length).toBe(7);
    await runner.runSync();

    expect(batches).toEqual([7, 7]);
    expect(await storedQueue(kept)).toEqual([]);
    expect(await storedDropped(kept)).toEqual([]);
    const names = async (path: string, key: string) =>
      ((await call('GET', `${path}?restaurantId=${rid}`)).data as Array<Record<string, string>>).map((r) => r[key]);
    expect(await names('/menu-items', 'name')).not.toEqual(expect.arrayContaining(['Corn Bhel']));
    expect((await names('/menu-items', 'name')).filter((n) => /Bhel|Sherbet/.test(n))).toEqual([]);
    expect(await names('/categories', 'name')).not.toContain('Monsoon Specials');
    expect((await names('/coupons', 'code')).filter((c) => c === 'RAIN15' || c === 'DRIZZLE5')).toEqual(['DRIZZLE5']);
    expect((await names('/tables', 'number')).filter((n) => n.startsWith('Verandah'))).toEqual(['Verandah 3']);
  });
});

describe('the terminal clock moved while an order waits', () => {
  test('billed and paid offline, the clock then set a day ahead in the open page: the service dates both when they happened', async () => {
    const page = await openPos(live.browser);
    const alerts = answerDialogs(page);
    await page.getByTestId('table-tile-6').waitFor();
    await page.context().setOffline(true);
    await page.getByText('Offline Mode').waitFor();
    const billed = Date.now();
    await placeFor(page, '6', ['Masala Chai']);
    await completeFromCart(page, '6');
    const paid = Date.now();
    expect(await queueLength(page)).toBe(2);

    const day = 24 * 3600_000;
    await page.evaluate((shift) => {
      const Real = Date;
      class Ahead extends Real {
        constructor(...args: ConstructorParameters<DateConstructor> | []) {
          if (args.length === 0) super(Real.now() + shift);
          else super(...(args as [string]));
        }
        static now() {
          return Real.now() + shift;
        }
      }
      window.Date = Ahead as DateConstructor;
    }, day);
    expect(await page.evaluate(() => Date.now())).toBeGreaterThanOrEqual(paid + day);

    await page.context().setOffline(false);
    await expect.poll(() => queueLength(page), { timeout: 20_000 }).toBe(0);
    const synced = Date.now();
    type Dated = { table?: { number?: string }; createdAt: string; completedAt: string | null; status: string };
    const orders = (await serviceOrders(live.service)) as unknown as Dated[];
    const sixes = orders.filter((o) => o.table?.number === '6');
    expect(sixes.map((o) => o.status)).toEqual(['COMPLETED']);
    const [order] = sixes;
    // Dated between the press and the sync, never a day early (allowing the service's whole seconds).
    expect(Date.parse(order.createdAt)).toBeGreaterThanOrEqual(billed - 1_000);
    expect(Date.parse(order.createdAt)).toBeLessThanOrEqual(paid + 1_000);
    expect(Date.parse(order.completedAt!)).toBeGreaterThanOrEqual(Date.parse(order.createdAt));
    expect(Date.parse(order.completedAt!)).toBeLessThanOrEqual(synced + 1_000);
    expect(alerts).toEqual([]);
    await page.context().close();
  });
});
