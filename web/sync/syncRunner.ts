// Replays the offline queue against the service, oldest entry first, one run at a time.
import type { KeyValueStorage } from '../lib/storage';
import type { SyncQueueEntry } from '../lib/types';
import { keepDropped, readDropped } from './droppedEntries';
import { describeFailure, failureMessageText, failureStatus } from './failure';
import { SYNC_QUEUE_KEY } from './offlineQueue';
import { legacyOrderOperations, paymentSynced, placementSynced } from './orderFlow';

export const SYNC_ID_MAP_KEY = 'offline_sync_id_map';
export const OFFLINE_ORDERS_SYNCED_EVENT = 'offline-orders-synced';

type Body = Record<string, unknown>;
type Answer = Promise<{ data?: unknown }>;

/** The service calls the replay needs; bound to the API groups in the app, faked in tests. */
export interface SyncApi {
  createOrder: (body: Body) => Answer;
  completePayment: (id: string, body: Body) => Answer;
  createTable: (body: Body) => Answer;
  removeTable: (id: string) => Answer;
  createCategory: (body: Body) => Answer;
  deleteCategory: (id: string) => Answer;
  createMenuItem: (body: Body) => Answer;
  updateMenuItem: (id: string, body: Body) => Answer;
  deleteMenuItem: (id: string) => Answer;
  createCoupon: (body: Body) => Answer;
  removeCoupon: (id: string) => Answer;
}

export interface SyncEnv {
  api: SyncApi;
  storage: KeyValueStorage;
  events: Pick<EventTarget, 'dispatchEvent'>;
  isOnline: () => boolean;
  log: Pick<Console, 'error' | 'warn'>;
  newId: () => string;
  now: () => Date;
  /**
   * Runs `run` only when no other page of this storage is running one; false when another is.
   * Absent: one run per page.
   */
  exclusive?: (run: () => Promise<void>) => Promise<boolean>;
}

export interface SyncRunnerState {
  pending: number;
  syncing: boolean;
  /** Changes the service refused for good, waiting for a person's decision. */
  dropped: number;
}

/** Offline id → service id, in the order the mappings were recorded. */
export type SyncIdMap = Array<[string, string]>;

// Shared by every runner of the page: a shell shown again after a sign-out must not start a
// second run beside one still finishing, or entries would be sent twice.
let runInProgress = false;

const PERMANENT_500 = /dup_entry|duplicate|foreign key|constraint/i;

/** 4xx other than 401/403, or a 500 naming a duplicate or a broken reference: resending cannot help. */
export function isPermanentSyncError(error: unknown): boolean {
  const status = failureStatus(error);
  if (status === undefined) return false;
  if (status >= 400 && status <= 499) return status !== 401 && status !== 403;
  return status === 500 && PERMANENT_500.test(failureMessageText(error));
}

/** Offline id → positions in the map where it is replaced, in recording order. */
type IdIndex = Map<string, Array<[number, string]>>;

/** A run's id map: as stored, indexed for lookups. */
interface RunIdMap {
  pairs: SyncIdMap;
  index: IdIndex;
}

function indexIds(map: SyncIdMap): IdIndex {
  const index: IdIndex = new Map();
  map.forEach((pair, at) => addToIndex(index, pair, at));
  return index;
}

function addToIndex(index: IdIndex, [from, to]: [string, string], at: number): void {
  const list = index.get(from);
  if (list) list.push([at, to]);
  else index.set(from, [[at, to]]);
}

/** The value after every mapping from position `after` on; undefined when none applies. */
function resolveId(value: string, index: IdIndex): unknown {
  let current = value;
  let after = -1;
  let replaced = false;
  for (;;) {
    const next = index.get(current)?.find(([at]) => at > after);
    if (!next) return replaced ? current : undefined;
    [after, current] = next;
    replaced = true;
    // only text is ever replaced, so a stored mapping to something else ends the chain
    if (typeof current !== 'string') return current;
  }
}

// One walk over the payload, whatever the map's length: the map grows with every created record.
function replaceStrings(value: unknown, index: IdIndex): [unknown, boolean] {
  if (typeof value === 'string') {
    const resolved = resolveId(value, index);
    return resolved === undefined ? [value, false] : [resolved, true];
  }
  if (Array.isArray(value)) {
    let changed = false;
    const next = value.map((element) => {
      const [replaced, did] = replaceStrings(element, index);
      changed ||= did;
      return replaced;
    });
    return [changed ? next : value, changed];
  }
  if (typeof value === 'object' && value !== null) {
    let changed = false;
    const next: Body = {};
    for (const [key, member] of Object.entries(value)) {
      const [replaced, did] = replaceStrings(member, index);
      changed ||= did;
      next[key] = replaced;
    }
    return [changed ? next : value, changed];
  }
  return [value, false];
}

function substituteIndexed(payload: Body, index: IdIndex): Body {
  return index.size === 0 ? payload : (replaceStrings(payload, index)[0] as Body);
}

/**
 * Puts the service's ids in place of mapped ones, wherever they stand in the payload, applying
 * the mappings in recording order so chains resolve. Only whole text values are replaced: a
 * short id must never alter a part of another value. The stored payload is left untouched.
 */
export function substituteIds(payload: Body, map: SyncIdMap): Body {
  return substituteIndexed(payload, indexIds(map));
}

function readJson(storage: KeyValueStorage, key: string): unknown {
  const text = storage.getItem(key);
  return text === null ? null : JSON.parse(text);
}

function readIdMap(storage: KeyValueStorage): SyncIdMap {
  try {
    const parsed = readJson(storage, SYNC_ID_MAP_KEY);
    if (!Array.isArray(parsed)) return [];
    // A damaged pair must not stop every later run.
    return parsed.filter(
      (pair): pair is [string, string] =>
        Array.isArray(pair) && typeof pair[0] === 'string' && typeof pair[1] === 'string',
    );
  } catch {
    return [];
  }
}

function callFor(api: SyncApi, type: string, body: Body): Answer | null {
  const id = String(body.id ?? '');
  switch (type) {
    case 'CREATE_ORDER':
      return api.createOrder(body);
    case 'COMPLETE_PAYMENT': {
      const { id: _id, ...rest } = body;
      return api.completePayment(id, { ...rest, paymentMethod: typeof body.paymentMethod === 'string' && body.paymentMethod ? body.paymentMethod : 'CASH' });
    }
    case 'CREATE_TABLE':
      return api.createTable(body);
    case 'DELETE_TABLE':
      return api.removeTable(id);
    case 'CREATE_CATEGORY':
      return api.createCategory(body);
    case 'DELETE_CATEGORY':
      return api.deleteCategory(id);
    case 'CREATE_MENU_ITEM':
      return api.createMenuItem(body);
    case 'UPDATE_MENU_ITEM':
      return api.updateMenuItem(id, body);
    case 'DELETE_MENU_ITEM':
      return api.deleteMenuItem(id);
    case 'CREATE_COUPON':
      return api.createCoupon(body);
    case 'DELETE_COUPON':
      return api.removeCoupon(id);
    default:
      return null;
  }
}

const AGE_OF: Partial<Record<string, [string, string]>> = {
  CREATE_ORDER: ['placedAt', 'placedAgoMs'],
  COMPLETE_PAYMENT: ['paidAt', 'paidAgoMs'],
};

/**
 * The body as sent: a queued time goes as how long ago it was, measured on this terminal's
 * own clock at the send, so the service dates it right whatever that clock says.
 */
export function withAges(type: string, body: Body, now: Date): Body {
  const names = AGE_OF[type];
  if (!names || typeof body[names[0]] !== 'string') return body;
  const { [names[0]]: at, ...rest } = body;
  const taken = Date.parse(at as string);
  if (Number.isNaN(taken)) return rest;
  return { ...rest, [names[1]]: Math.max(0, now.getTime() - taken) };
}

function answerId(answer: { data?: unknown } | undefined): string {
  const data = answer?.data;
  if (typeof data !== 'object' || data === null) return '';
  const id = (data as { id?: unknown }).id;
  return id === undefined || id === null ? '' : String(id);
}

/** A safe picture of an entry for the console: payloads hold no user, token or time. */
function entryForLog(entry: SyncQueueEntry) {
  return { id: entry.id, type: entry.type, payload: entry.payload };
}

export interface SyncRunner {
  runSync: () => Promise<void>;
  recountPending: () => number;
  migrateOfflineOrders: () => void;
  state: () => SyncRunnerState;
}

export function createSyncRunner(env: SyncEnv, onChange: (state: SyncRunnerState) => void = () => {}): SyncRunner {
  const state: SyncRunnerState = { pending: 0, syncing: false, dropped: 0 };
  const { storage, log } = env;

  // The stored queue is parsed again only when its text changed since this runner last saw
  // it: a long queue would otherwise be parsed several times for every entry sent. The text
  // kept is the one storage hands back, so an unchanged queue compares by identity, not by
  // its whole length.
  let seenText: string | null = null;
  let seenQueue: SyncQueueEntry[] = [];

  function readQueue(): SyncQueueEntry[] | null {
    const text = storage.getItem(SYNC_QUEUE_KEY);
    if (text === null) return null;
    if (text !== seenText) {
      const parsed: unknown = JSON.parse(text);
      if (!Array.isArray(parsed)) throw new Error('the stored queue is not a list');
      seenText = text;
      seenQueue = parsed as SyncQueueEntry[];
    }
    return seenQueue;
  }

  function writeQueue(queue: SyncQueueEntry[], text = JSON.stringify(queue)): void {
    storage.setItem(SYNC_QUEUE_KEY, text);
    seenText = storage.getItem(SYNC_QUEUE_KEY) ?? text;
    seenQueue = queue;
  }

  /**
   * The stored text without its first entry, cut out of the text rather than written anew,
   * when it starts with that entry exactly as JSON writes it; null otherwise.
   */
  function textWithoutFirst(text: string, queue: SyncQueueEntry[]): string | null {
    const first = JSON.stringify(queue[0]);
    if (text[0] !== '[' || !text.startsWith(first, 1)) return null;
    const end = first.length + 1;
    if (queue.length === 1) return text.length === end + 1 && text[end] === ']' ? '[]' : null;
    return text[end] === ',' ? `[${text.slice(end + 1)}` : null;
  }

  const publish = (changes: Partial<SyncRunnerState>) => {
    Object.assign(state, changes);
    onChange({ ...state });
  };

  function storedQueueLength(): number {
    try {
      return readQueue()?.length ?? 0;
    } catch {
      return 0;
    }
  }

  function recountPending(): number {
    publish({ pending: storedQueueLength(), dropped: readDropped(storage).length });
    return state.pending;
  }

  function makeEntry(type: SyncQueueEntry['type'], payload: Body): SyncQueueEntry {
    return { id: env.newId(), type, payload, timestamp: env.now().toISOString() };
  }

  function migrateOfflineOrders(): void {
    if (storage.getItem(SYNC_QUEUE_KEY) !== null) return;
    try {
      const operations = legacyOrderOperations(storage);
      if (operations.length === 0) return;
      writeQueue(operations.map((operation) => makeEntry(operation.type, operation.payload)));
    } catch (error) {
      log.error('Migration error for old queue:', describeFailure(error));
    }
  }

  /** What a settled order entry leaves behind: the answer kept as the order's copy, paid records gone. */
  function afterOrderSettled(entry: SyncQueueEntry, queuedId: unknown, sentId: unknown, answer: unknown): void {
    if (entry.type !== 'CREATE_ORDER' && entry.type !== 'COMPLETE_PAYMENT') return;
    try {
      if (entry.type === 'COMPLETE_PAYMENT') paymentSynced(storage, queuedId, sentId, answer);
      else placementSynced(storage, queuedId, sentId, answer);
    } catch (error) {
      log.error('Clean orders queue error:', describeFailure(error));
    }
  }

  /**
   * Takes a settled entry out of the queue as stored now. An entry whose payload a newer
   * offline change replaced while its call was under way stays, to be sent again.
   */
  function settle(entry: SyncQueueEntry, sentPayloadText: string): void {
    const queue = readQueue() ?? [];
    const stored = queue.find((candidate) => candidate.id === entry.id);
    if (!stored || JSON.stringify(stored.payload) !== sentPayloadText) return;
    const kept = queue.filter((candidate) => candidate.id !== entry.id);
    // The usual case, the settled entry first and alone with its id: the rest of the text
    // stays as stored, sparing a rewrite of the whole queue for every entry.
    const cut = stored === queue[0] && kept.length === queue.length - 1 && seenText !== null
      ? textWithoutFirst(seenText, queue)
      : null;
    writeQueue(kept, cut ?? undefined);
  }

  /**
   * Adds a mapping to the map as stored now, not as this run read it: another page may have
   * recorded its own since.
   */
  function recordMapping(map: RunIdMap, from: string, to: string): void {
    const stored = readIdMap(storage);
    if (!stored.some(([f, t]) => f === from && t === to)) stored.push([from, to]);
    storage.setItem(SYNC_ID_MAP_KEY, JSON.stringify(stored));
    map.pairs = stored;
    map.index = indexIds(stored);
  }

  /** Sends one entry; true when the run may go on with the next. */
  async function replay(entry: SyncQueueEntry, map: RunIdMap): Promise<boolean> {
    const queuedPayload = (entry.payload ?? {}) as Body;
    const queuedText = JSON.stringify(entry.payload);
    const body = substituteIndexed(queuedPayload, map.index);
    let answer: { data?: unknown } | undefined;
    try {
      const call = callFor(env.api, entry.type, withAges(entry.type, body, env.now()));
      if (call) answer = await call;
    } catch (error) {
      log.error('Sync error for item:', entryForLog(entry), describeFailure(error));
      if (!isPermanentSyncError(error)) return false;
      log.warn(
        'Permanent error detected. Skipping and discarding this invalid item to unblock the queue:',
        entryForLog(entry),
        failureMessageText(error),
      );
      try {
        keepDropped(
          { entry, status: failureStatus(error) ?? null, message: failureMessageText(error), droppedAt: env.now().toISOString() },
          storage,
        );
        settle(entry, queuedText);
        publish({ dropped: readDropped(storage).length });
      } catch (storageError) {
        log.error('Sync error for item:', entryForLog(entry), describeFailure(storageError));
        return false;
      }
      return true;
    }
    try {
      afterOrderSettled(entry, queuedPayload.id, body.id, answer?.data);
      const givenId = answerId(answer);
      const sentId = body.id === undefined || body.id === null ? '' : String(body.id);
      if (givenId && sentId && givenId !== sentId) recordMapping(map, sentId, givenId);
      settle(entry, queuedText);
    } catch (storageError) {
      // The service has the change but the queue could not record it: stop, send again later.
      log.error('Sync error for item:', entryForLog(entry), describeFailure(storageError));
      return false;
    }
    return true;
  }

  async function runSync(): Promise<void> {
    if (runInProgress) return;
    let queue: SyncQueueEntry[] | null;
    try {
      queue = readQueue();
    } catch (error) {
      log.error('Failed to sync offline queue:', describeFailure(error));
      return;
    }
    if (queue === null || queue.length === 0 || !env.isOnline()) return;

    runInProgress = true;
    try {
      if (env.exclusive) await env.exclusive(runQueue);
      else await runQueue();
    } finally {
      runInProgress = false;
    }
  }

  async function runQueue(): Promise<void> {
    publish({ syncing: true });
    try {
      // Read now, inside the run: a run of another page may have sent entries and mapped ids.
      if ((readQueue()?.length ?? 0) === 0) return;
      const pairs = readIdMap(storage);
      const map: RunIdMap = { pairs, index: indexIds(pairs) };
      let processed = 0;
      for (;;) {
        const first = readQueue()?.[0];
        if (!first) break;
        const goOn = await replay(first, map);
        if (goOn) processed += 1;
        publish({ pending: storedQueueLength() });
        if (!goOn) break;
      }
      if (processed > 0) env.events.dispatchEvent(new Event(OFFLINE_ORDERS_SYNCED_EVENT));
      if ((readQueue()?.length ?? 0) === 0) storage.removeItem(SYNC_ID_MAP_KEY);
    } catch (error) {
      log.error('Failed to sync offline queue:', describeFailure(error));
    } finally {
      publish({ syncing: false });
    }
  }

  return { runSync, recountPending, migrateOfflineOrders, state: () => ({ ...state }) };
}
