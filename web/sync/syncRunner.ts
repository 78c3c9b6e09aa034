// Replays the offline queue against the service, oldest entry first, one run at a time.
import type { ListableStorage } from '../lib/storage';
import type { SyncQueueEntry } from '../lib/types';
import { droppedIn, keepDropped } from './droppedEntries';
import { describeFailure, failureMessageText, failureStatus } from './failure';
import { KEPT_STORE, request, type KeptDb, type KeptTx, type StagedChange } from './keptStore';
import { appendEntries, firstStoredEntry, isQueueKnown, queueHead, queueLength, type StoredEntry } from './offlineQueue';
import { orderRecords } from './offlineOrders';
import { legacyOrderOperations, paymentSynced, placementSynced } from './orderFlow';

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
  kept: KeptDb;
  /** Where the copies live (local storage). */
  storage: ListableStorage;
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

/** What a refused entry that only an administrator may send shows in the "not sent" list. */
export const ADMIN_MUST_SEND = 'An administrator must sign in and send this change again.';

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

async function readIdMap(tx: KeptTx): Promise<SyncIdMap> {
  const pairs: unknown[] = await request(tx.store(KEPT_STORE.idMap).getAll());
  // A damaged pair must not stop every later run.
  return pairs.filter(
    (pair): pair is [string, string] => Array.isArray(pair) && typeof pair[0] === 'string' && typeof pair[1] === 'string',
  );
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
  recountPending: () => Promise<number>;
  migrateOfflineOrders: () => Promise<void>;
  state: () => SyncRunnerState;
}

/** How an entry's call ended. */
type Outcome =
  | { kind: 'sent'; answer: { data?: unknown } | undefined }
  | { kind: 'refused'; status: number | null; message: string }
  | { kind: 'stop' };

export function createSyncRunner(env: SyncEnv, onChange: (state: SyncRunnerState) => void = () => {}): SyncRunner {
  const state: SyncRunnerState = { pending: 0, syncing: false, dropped: 0 };
  const { kept, storage, log } = env;

  const publish = (changes: Partial<SyncRunnerState>) => {
    Object.assign(state, changes);
    onChange({ ...state });
  };

  const counts = (tx: KeptTx) => Promise.all([queueLength(tx), droppedIn(tx)]);

  async function recountPending(): Promise<number> {
    try {
      const [pending, dropped] = await kept.read(counts);
      publish({ pending, dropped: dropped.length });
    } catch (error) {
      log.error('Failed to count the offline queue:', describeFailure(error));
    }
    return state.pending;
  }

  function makeEntry(type: SyncQueueEntry['type'], payload: Body): SyncQueueEntry {
    return { id: env.newId(), type, payload, timestamp: env.now().toISOString() };
  }

  async function migrateOfflineOrders(): Promise<void> {
    try {
      await kept.change(async (tx) => {
        if (await isQueueKnown(tx)) return;
        const operations = legacyOrderOperations(await orderRecords(tx).all());
        if (operations.length === 0) return;
        await appendEntries(tx, operations.map((operation) => makeEntry(operation.type, operation.payload)));
      });
    } catch (error) {
      log.error('Migration error for old queue:', describeFailure(error));
    }
  }

  /** What a settled order entry leaves behind: the answer kept as the order's copy, paid records gone. */
  async function afterOrderSettled(tx: KeptTx, entry: SyncQueueEntry, queuedId: unknown, sentId: unknown, answer: unknown): Promise<void> {
    if (entry.type !== 'CREATE_ORDER' && entry.type !== 'COMPLETE_PAYMENT') return;
    try {
      if (entry.type === 'COMPLETE_PAYMENT') paymentSynced(orderRecords(tx), storage, queuedId, sentId, answer);
      else placementSynced(storage, queuedId, sentId, answer);
    } catch (error) {
      log.error('Clean orders queue error:', describeFailure(error));
    }
  }

  /** Makes the entry's call; never throws. */
  async function send(entry: SyncQueueEntry, body: Body): Promise<Outcome> {
    try {
      const call = callFor(env.api, entry.type, withAges(entry.type, body, env.now()));
      return { kind: 'sent', answer: call ? await call : undefined };
    } catch (error) {
      log.error('Sync error for item:', entryForLog(entry), describeFailure(error));
      const status = failureStatus(error);
      if (status === 403) return { kind: 'refused', status, message: ADMIN_MUST_SEND };
      if (!isPermanentSyncError(error)) return { kind: 'stop' };
      log.warn(
        'Permanent error detected. Skipping and discarding this invalid item to unblock the queue:',
        entryForLog(entry),
        failureMessageText(error),
      );
      return { kind: 'refused', status: status ?? null, message: failureMessageText(error) };
    }
  }

  /**
   * Settles an entry in one transaction: the dropped list or the order records and the id map,
   * then the entry leaves the queue, unless a newer offline change replaced its payload while
   * its call was under way (then it stays, to be sent again). Gives back the next entry as soon
   * as the transaction has read it, and the commit apart.
   */
  function settle(
    stored: StoredEntry,
    queuedText: string,
    body: Body,
    outcome: Exclude<Outcome, { kind: 'stop' }>,
    map: RunIdMap,
  ): StagedChange<StoredEntry | null> {
    const { entry } = stored;
    const staged = kept.stage(async (tx) => {
      const queue = tx.store(KEPT_STORE.queue);
      // The entry as stored now and the queue's head, asked for at once: one wait per entry.
      const [now, head] = (await Promise.all([request(queue.get(stored.seq)), queueHead(tx, 2)])) as [SyncQueueEntry | undefined, StoredEntry[]];
      const unchanged = now?.id === entry.id && JSON.stringify(now.payload) === queuedText;
      if (outcome.kind === 'refused') {
        if (unchanged) {
          await keepDropped(tx, { entry, status: outcome.status, message: outcome.message, droppedAt: env.now().toISOString() });
        }
      } else {
        const payload = (entry.payload ?? {}) as Body;
        await afterOrderSettled(tx, entry, payload.id, body.id, outcome.answer?.data);
        const givenId = answerId(outcome.answer);
        const sentId = body.id === undefined || body.id === null ? '' : String(body.id);
        if (givenId && sentId && givenId !== sentId && !map.pairs.some(([f, t]) => f === sentId && t === givenId)) {
          tx.store(KEPT_STORE.idMap).add([sentId, givenId]);
          const mapped: [string, string] = [sentId, givenId];
          // The next entry's body is built before this commit ends; a failed commit ends the run.
          map.pairs.push(mapped);
          addToIndex(map.index, mapped, map.pairs.length - 1);
        }
      }
      if (unchanged) queue.delete(stored.seq);
      return head.find((first) => !(unchanged && first.seq === stored.seq)) ?? null;
    });
    return staged;
  }

  async function runSync(): Promise<void> {
    if (runInProgress) return;
    let waiting: number;
    try {
      waiting = await kept.read(queueLength);
    } catch (error) {
      log.error('Failed to sync offline queue:', describeFailure(error));
      return;
    }
    if (waiting === 0 || !env.isOnline() || runInProgress) return;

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
      const [first, pairs] = await kept.read((tx) => Promise.all([firstStoredEntry(tx), readIdMap(tx)]));
      const map: RunIdMap = { pairs, index: indexIds(pairs) };
      let processed = 0;
      let pending = await kept.read(queueLength);
      let current = first;
      // The previous entry's settlement, written to the disk while this entry's call is made:
      // each entry still leaves the queue in order, and a run stops at the first that could not.
      let writing: { entry: SyncQueueEntry; committed: Promise<void> } | null = null;
      const written = async (): Promise<boolean> => {
        if (!writing) return true;
        const { entry, committed } = writing;
        writing = null;
        try {
          await committed;
          return true;
        } catch (storageError) {
          // The service has the change but the queue could not record it: stop, send again later.
          log.error('Sync error for item:', entryForLog(entry), describeFailure(storageError));
          return false;
        }
      };
      while (current) {
        const queuedText = JSON.stringify(current.entry.payload);
        const body = substituteIndexed((current.entry.payload ?? {}) as Body, map.index);
        const sent = current;
        const outcome = await send(sent.entry, body);
        if (!(await written()) || outcome.kind === 'stop') break;
        const staged = settle(sent, queuedText, body, outcome, map);
        try {
          current = await staged.result;
        } catch (storageError) {
          log.error('Sync error for item:', entryForLog(sent.entry), describeFailure(storageError));
          break;
        }
        writing = { entry: sent.entry, committed: staged.committed };
        processed += 1;
        pending = Math.max(0, pending - 1);
        if (outcome.kind === 'refused') publish({ pending, dropped: state.dropped + 1 });
        else publish({ pending });
      }
      await written();
      if (processed > 0) env.events.dispatchEvent(new Event(OFFLINE_ORDERS_SYNCED_EVENT));
      await kept.change(async (tx) => {
        if ((await queueLength(tx)) === 0) tx.store(KEPT_STORE.idMap).clear();
      });
      await recountPending();
    } catch (error) {
      log.error('Failed to sync offline queue:', describeFailure(error));
    } finally {
      publish({ syncing: false });
    }
  }

  return { runSync, recountPending, migrateOfflineOrders, state: () => ({ ...state }) };
}
