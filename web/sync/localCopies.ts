// Per-restaurant copies of what the screens load, so they keep working without a connection.
import type { KeyValueStorage } from '../lib/storage';
import type { Coupon, MenuItem, Order } from '../lib/types';
import { describeFailure } from './failure';

export const COPY_PREFIX = {
  restaurant: 'pos_restaurant_',
  categories: 'pos_categories_',
  menuItems: 'pos_menu_items_',
  tables: 'pos_tables_',
  coupons: 'pos_coupons_',
  analytics: 'pos_analytics_',
  orders: 'pos_orders_',
} as const;

export type CopyPrefix = (typeof COPY_PREFIX)[keyof typeof COPY_PREFIX];

export function copyKey(prefix: CopyPrefix, restaurantId: string): string {
  return `${prefix}${restaurantId}`;
}

/** The stored copy, or null when there is none (or it is not JSON: then it is as good as none). */
export function readLocalCopy<T>(
  prefix: CopyPrefix,
  restaurantId: string | null | undefined,
  storage: KeyValueStorage = localStorage,
): T | null {
  if (!restaurantId) return null;
  const text = storage.getItem(copyKey(prefix, restaurantId));
  if (text === null) return null;
  try {
    return JSON.parse(text) as T;
  } catch {
    return null;
  }
}

/** Replaces a copy whole; throws when storage refuses (quota), so callers can report it. */
export function writeLocalCopy(
  prefix: CopyPrefix,
  restaurantId: string | null | undefined,
  data: unknown,
  storage: KeyValueStorage = localStorage,
): void {
  if (!restaurantId) return;
  storage.setItem(copyKey(prefix, restaurantId), JSON.stringify(data));
}

/** One kind of data a screen loads: its copy, its fetch and what the screen does with it. */
export interface CopySource<T = unknown> {
  prefix: CopyPrefix;
  fetch: () => Promise<{ data: T }>;
  apply: (data: T) => void;
}

/**
 * copy-only: offline, only the copies are read.
 * copy-else-fetch: offline, a missing copy still lets the load try the fetch.
 * copy-first: the copy is shown before anything else; online the fetch then replaces it,
 *   and a failed fetch leaves what is shown.
 */
/** Keeps each source's data type between its fetch and its use on the screen. */
export function copySource<T>(
  prefix: CopyPrefix,
  fetch: () => Promise<{ data: T }>,
  apply: (data: T) => void,
): CopySource {
  return { prefix, fetch, apply } as unknown as CopySource;
}

export type CopyVariant = 'copy-only' | 'copy-else-fetch' | 'copy-first';

/** Fetched after the main set and only stored, never shown; its failure is not the load's. */
export interface StoreOnlySource {
  prefix: CopyPrefix;
  fetch: () => Promise<{ data: unknown }>;
  failureText: string;
}

export interface LoadWithLocalCopyOptions {
  restaurantId: string | null | undefined;
  sources: ReadonlyArray<CopySource>;
  variant: CopyVariant;
  failureText: string;
  storeOnly?: StoreOnlySource;
  isOnline?: () => boolean;
  storage?: KeyValueStorage;
  log?: Pick<Console, 'error'>;
}

/** Hands every stored copy of the set to the screen; returns whether all of them existed. */
function applyStoredCopies(
  sources: ReadonlyArray<CopySource>,
  restaurantId: string,
  storage: KeyValueStorage,
): boolean {
  let allPresent = true;
  for (const source of sources) {
    const copy = readLocalCopy<unknown>(source.prefix, restaurantId, storage);
    if (copy === null) allPresent = false;
    else source.apply(copy);
  }
  return allPresent;
}

/** The screens' shared offline-first read; never rejects. */
export async function loadWithLocalCopy(options: LoadWithLocalCopyOptions): Promise<void> {
  const { restaurantId, variant, failureText } = options;
  if (!restaurantId) return;
  const { sources } = options;
  const isOnline = options.isOnline ?? (() => navigator.onLine);
  const storage = options.storage ?? localStorage;
  const log = options.log ?? console;

  if (variant === 'copy-first') {
    applyStoredCopies(sources, restaurantId, storage);
    if (!isOnline()) return;
    try {
      await fetchAndStore(sources, restaurantId, storage, failureText, log);
    } catch (error) {
      log.error(failureText, describeFailure(error));
    }
    return;
  }

  if (!isOnline()) {
    const complete = applyStoredCopies(sources, restaurantId, storage);
    if (variant === 'copy-only' || complete) return;
  }
  try {
    await fetchAndStore(sources, restaurantId, storage, failureText, log);
  } catch (error) {
    log.error(failureText, describeFailure(error));
    applyStoredCopies(sources, restaurantId, storage);
  }
  if (options.storeOnly && isOnline()) await storeOnlyCopy(options.storeOnly, restaurantId, storage, log);
}

async function fetchAndStore(
  sources: ReadonlyArray<CopySource>,
  restaurantId: string,
  storage: KeyValueStorage,
  failureText: string,
  log: Pick<Console, 'error'>,
): Promise<void> {
  for (const source of sources) {
    const { data } = await source.fetch();
    source.apply(data);
    try {
      writeLocalCopy(source.prefix, restaurantId, data, storage);
    } catch (error) {
      // A full storage must not hide the fresh answer behind an older copy.
      log.error(failureText, describeFailure(error));
    }
  }
}

async function storeOnlyCopy(
  source: StoreOnlySource,
  restaurantId: string,
  storage: KeyValueStorage,
  log: Pick<Console, 'error'>,
): Promise<void> {
  try {
    const { data } = await source.fetch();
    writeLocalCopy(source.prefix, restaurantId, data, storage);
  } catch (error) {
    log.error(source.failureText, describeFailure(error));
  }
}

/** "All" shows every item; otherwise the items whose category id matches. */
export function itemsInCategory(items: ReadonlyArray<MenuItem>, categoryId: string): MenuItem[] {
  if (categoryId === 'All') return [...items];
  return items.filter((item) => item.categoryId === categoryId || item.category?.id === categoryId);
}

/** The offline coupon check: an active coupon of the copy whose code matches, case aside. */
export function checkCouponOffline(
  restaurantId: string | null | undefined,
  code: string,
  storage: KeyValueStorage = localStorage,
): Coupon | null {
  const coupons = readLocalCopy<Coupon[]>(COPY_PREFIX.coupons, restaurantId, storage);
  if (!Array.isArray(coupons)) return null;
  const wanted = code.trim().toUpperCase();
  return (
    coupons.find(
      (coupon) =>
        typeof coupon.code === 'string' && coupon.code.toUpperCase() === wanted && coupon.isActive === true,
    ) ?? null
  );
}

/** Open orders as this terminal last read them from the service, by every id they are known by. */
type OrderCopies = Record<string, Order>;

function readOrderCopies(restaurantId: string, storage: KeyValueStorage): OrderCopies {
  const copies = readLocalCopy<OrderCopies>(COPY_PREFIX.orders, restaurantId, storage);
  return copies !== null && typeof copies === 'object' && !Array.isArray(copies) ? copies : {};
}

/**
 * Keeps an open order as the service answered it, under its id and the other ids it goes by
 * (the offline id it was made with); a paid one is forgotten, so the copy holds open orders only.
 */
export function rememberOrder(
  restaurantId: string | null | undefined,
  order: Order,
  otherIds: ReadonlyArray<string> = [],
  storage: KeyValueStorage = localStorage,
): void {
  if (!restaurantId || !order?.id) return;
  const copies = readOrderCopies(restaurantId, storage);
  const ids = new Set([order.id, ...otherIds.filter(Boolean)]);
  for (const [id, kept] of Object.entries(copies)) if (kept?.id === order.id) ids.add(id);
  for (const id of ids) {
    if (order.status === 'COMPLETED') delete copies[id];
    else copies[id] = order;
  }
  writeLocalCopy(COPY_PREFIX.orders, restaurantId, copies, storage);
}

export function knownOrder(
  restaurantId: string | null | undefined,
  orderId: string,
  storage: KeyValueStorage = localStorage,
): Order | null {
  if (!restaurantId) return null;
  return readOrderCopies(restaurantId, storage)[orderId] ?? null;
}
