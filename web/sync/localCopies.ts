// Per-restaurant copies of what the screens load, so they keep working without a connection.
import { afterNextPaint } from '../lib/afterPaint';
import { isQuotaError, type KeyValueStorage, type ListableStorage } from '../lib/storage';
import type { Coupon, MenuItem, Order } from '../lib/types';
import { isOnline as connectionOnline } from './connection';
import { describeFailure } from './failure';

export const COPY_PREFIX = {
  restaurant: 'pos_restaurant_',
  categories: 'pos_categories_',
  menuItems: 'pos_menu_items_',
  tables: 'pos_tables_',
  coupons: 'pos_coupons_',
  analytics: 'pos_analytics_',
} as const;

export type CopyPrefix = (typeof COPY_PREFIX)[keyof typeof COPY_PREFIX];

export function copyKey(prefix: CopyPrefix, restaurantId: string): string {
  return `${prefix}${restaurantId}`;
}

// Answers already drawn but not yet stored: writing a large list takes longer than drawing it,
// so it waits for the paint. Any read or write of a copy stores them first, so nothing that
// comes later is overtaken by them.
const unstored: Array<() => void> = [];

/** Stores the drawn answers now (the page is going away, or a test ends). */
export function storeDrawnCopies(): void {
  for (const store of unstored.splice(0)) store();
}

// Each answer waits for a paint begun after it was drawn: one drawn while an earlier answer's
// wait was running would otherwise be stored before anyone saw it.
function storeAfterPaint(store: () => void): void {
  unstored.push(store);
  void afterNextPaint().then(() => {
    const at = unstored.indexOf(store);
    for (const earlier of unstored.splice(0, at + 1)) earlier();
  });
}

/** The stored copy, or null when there is none (or it is not JSON: then it is as good as none). */
export function readLocalCopy<T>(
  prefix: CopyPrefix,
  restaurantId: string | null | undefined,
  storage: KeyValueStorage = localStorage,
): T | null {
  if (!restaurantId) return null;
  storeDrawnCopies();
  const text = storage.getItem(copyKey(prefix, restaurantId));
  if (text === null) return null;
  try {
    return JSON.parse(text) as T;
  } catch {
    return null;
  }
}

/** Replaces a copy whole, making room by pruning other copies when storage is full; throws when it still refuses. */
export function writeLocalCopy(
  prefix: CopyPrefix,
  restaurantId: string | null | undefined,
  data: unknown,
  storage: ListableStorage = localStorage,
): void {
  storeCopy(prefix, restaurantId, data, storage);
}

/**
 * Stores a copy as `writeLocalCopy` does and gives back the step that puts the earlier text
 * back, for a change that is refused as a whole after this write.
 */
export function storeCopy(
  prefix: CopyPrefix,
  restaurantId: string | null | undefined,
  data: unknown,
  storage: ListableStorage = localStorage,
): () => void {
  if (!restaurantId) return () => {};
  storeDrawnCopies();
  const key = copyKey(prefix, restaurantId);
  const before = storage.getItem(key);
  setWithRoom(storage, key, JSON.stringify(data), restaurantId);
  return () => {
    if (before === null) storage.removeItem(key);
    else storage.setItem(key, before);
  };
}

/**
 * The copies that go first when storage is full, least needed first: the dashboard figures,
 * the copies of single orders, then everything kept for other restaurants. The lists the
 * screens of the signed-in restaurant work from, and all unsent work, are never pruned.
 */
function pruneGroups(storage: ListableStorage, restaurantId: string, keep: string): Array<string[]> {
  const keys: string[] = [];
  for (let i = 0; i < storage.length; i += 1) {
    const key = storage.key(i);
    if (key !== null && key !== keep) keys.push(key);
  }
  const analytics = keys.filter((key) => key.startsWith(COPY_PREFIX.analytics));
  const orders = keys.filter((key) => key.startsWith(ORDER_COPY_PREFIX));
  const others = keys.filter(
    (key) => Object.values(COPY_PREFIX).some((prefix) => key.startsWith(prefix)) && !key.endsWith(`_${restaurantId}`) && !analytics.includes(key),
  );
  return [analytics, orders, others];
}

function setWithRoom(storage: ListableStorage, key: string, text: string, restaurantId: string): void {
  try {
    storage.setItem(key, text);
    return;
  } catch (error) {
    if (!isQuotaError(error)) throw error;
  }
  for (const group of pruneGroups(storage, restaurantId, key)) {
    if (group.length === 0) continue;
    for (const stale of group) storage.removeItem(stale);
    try {
      storage.setItem(key, text);
      return;
    } catch (error) {
      if (!isQuotaError(error)) throw error;
    }
  }
  storage.setItem(key, text);
}

/** One kind of data a screen loads: its copy, its fetch and what the screen does with it. */
export interface CopySource<T = unknown> {
  prefix: CopyPrefix;
  fetch: () => Promise<{ data: T }>;
  apply: (data: T) => void;
}

/** Keeps each source's data type between its fetch and its use on the screen. */
export function copySource<T>(
  prefix: CopyPrefix,
  fetch: () => Promise<{ data: T }>,
  apply: (data: T) => void,
): CopySource {
  return { prefix, fetch, apply } as unknown as CopySource;
}

/**
 * copy-only: offline, only the copies are read.
 * copy-else-fetch: offline, a missing copy still lets the load try the fetch.
 * copy-first: the copy is shown before anything else; online the fetch then replaces it,
 *   and a failed fetch leaves what is shown.
 */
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
  storage?: ListableStorage;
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
  const isOnline = options.isOnline ?? connectionOnline;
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
  storage: ListableStorage,
  failureText: string,
  log: Pick<Console, 'error'>,
): Promise<void> {
  for (const source of sources) {
    const { data } = await source.fetch();
    source.apply(data);
    storeAfterPaint(() => {
      try {
        // Not through writeLocalCopy: that would store the answers drawn after this one too.
        setWithRoom(storage, copyKey(source.prefix, restaurantId), JSON.stringify(data), restaurantId);
      } catch (error) {
        // A full storage must not hide the fresh answer behind an older copy.
        log.error(failureText, describeFailure(error));
      }
    });
  }
}

async function storeOnlyCopy(
  source: StoreOnlySource,
  restaurantId: string,
  storage: ListableStorage,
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

// Open orders as this terminal last read them from the service: one key per order and id it
// goes by, so keeping one order never rewrites the others.
const ORDER_COPY_PREFIX = 'pos_order_';

function orderCopyKey(restaurantId: string, orderId: string): string {
  return `${ORDER_COPY_PREFIX}${restaurantId}_${orderId}`;
}

/**
 * Keeps an open order as the service answered it, under its id and the other ids it goes by
 * (the offline id it was made with); a paid one is forgotten under all of them.
 */
export function rememberOrder(
  restaurantId: string | null | undefined,
  order: Order,
  otherIds: ReadonlyArray<string> = [],
  storage: ListableStorage = localStorage,
): void {
  if (!restaurantId || !order?.id) return;
  const text = JSON.stringify(order);
  for (const id of new Set([order.id, ...otherIds.filter(Boolean)])) {
    const key = orderCopyKey(restaurantId, id);
    if (order.status === 'COMPLETED') storage.removeItem(key);
    else setWithRoom(storage, key, text, restaurantId);
  }
}

export function knownOrder(
  restaurantId: string | null | undefined,
  orderId: string,
  storage: KeyValueStorage = localStorage,
): Order | null {
  if (!restaurantId || !orderId) return null;
  const text = storage.getItem(orderCopyKey(restaurantId, orderId));
  if (text === null) return null;
  try {
    const order = JSON.parse(text) as Order;
    return order && typeof order === 'object' ? order : null;
  } catch {
    return null;
  }
}

/**
 * With the service's table list in hand, the copies of orders that no table holds any more
 * (paid or moved at another terminal) are dropped, so the copies stay as many as the open
 * orders. `keep` names orders still needed (their offline changes are queued).
 */
export function pruneOrderCopies(
  restaurantId: string | null | undefined,
  tables: ReadonlyArray<{ currentOrderId?: string | null; current_order_id?: string | null }>,
  keep: ReadonlySet<string>,
  storage: ListableStorage = localStorage,
): void {
  if (!restaurantId || !Array.isArray(tables)) return;
  const prefix = `${ORDER_COPY_PREFIX}${restaurantId}_`;
  const held = new Set<string>();
  for (const table of tables) {
    const id = table.currentOrderId || table.current_order_id;
    if (id) held.add(id);
  }
  const stale: string[] = [];
  for (let i = 0; i < storage.length; i += 1) {
    const key = storage.key(i);
    if (!key?.startsWith(prefix)) continue;
    const id = key.slice(prefix.length);
    const order = knownOrder(restaurantId, id, storage);
    if (held.has(id) || keep.has(id) || (order && (held.has(order.id) || keep.has(order.id)))) continue;
    stale.push(key);
  }
  for (const key of stale) storage.removeItem(key);
}
