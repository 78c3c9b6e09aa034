// Replays the offline queue against the service, oldest entry first, one run at a time.
import type { ListableStorage } from '../lib/storage';
import type { SyncQueueEntry } from '../lib/types';
import { droppedIn, keepDropped } from './droppedEntries';
import { describeFailure, failureMessageText, failureStatus } from './failure';
import { KEPT_STORE, request, type KeptDb, type KeptTx, type StagedChange } from './keptStore';
import {
  appendEntries,
  browserPageClock,
  isQueueKnown,
  markSending,
  queueHead,
  queueLength,
  storedEntries,
  withAges,
  type PageClock,
  type StoredEntry,
} from './offlineQueue';
import { orderRecords } from './offlineOrders';
import { legacyOrderOperations } from './legacyImport';
import { paymentSynced, placementSynced } from './orderFlow';

export const OFFLINE_ORDERS_SYNCED_EVENT = 'offline-orders-synced';

type Body = Record<string, unknown>;
type Answer = Promise<{ data?: unknown }>;

/** One of the replay's service calls; the path is under the API root. */
export interface ReplayCall {
  method: 'POST' | 'PATCH' | 'DELETE';
  path: string;
  body?: Body;
}

/** How the service answered one call of a batch. */
export interface CallResult {
  status: number;
  body: unknown;
}

/** The service calls the replay needs; bound to the API client in the app, faked in tests. */
export interface SyncApi {
  /** One call; rejects as the API client does (a refusal carries `response`, no answer does not). */
  call: (call: ReplayCall) => Answer;
  /**
   * Up to BATCH_SIZE calls, which the service makes in order, each as if it came alone, stopping
   * after the first answered 401 or 5xx; rejects when the batch itself got no answer or was refused.
   */
  batch: (calls: ReplayCall[]) => Answer;
}

/** The most calls one batch carries; the service refuses a larger one. */
export const BATCH_SIZE = 100;
/** The most text one batch carries, well under the service's 5 MiB body limit: orders may hold hundreds of lines. */
export const BATCH_TEXT = 1_000_000;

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
  /** The page's monotonic clock, for how long queued orders and payments waited; this page's when absent. */
  clock?: PageClock;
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

export async function readIdMap(tx: KeptTx): Promise<SyncIdMap> {
  const pairs: unknown[] = await request(tx.store(KEPT_STORE.idMap).getAll());
  // A damaged pair must not stop every later run.
  return pairs.filter(
    (pair): pair is [string, string] => Array.isArray(pair) && typeof pair[0] === 'string' && typeof pair[1] === 'string',
  );
}

const segment = (id: unknown) => encodeURIComponent(String(id ?? ''));

/** The call an entry makes; null for a type this version does not know. */
export function callFor(type: string, body: Body): ReplayCall | null {
  const id = segment(body.id);
  switch (type) {
    case 'CREATE_ORDER':
      return { method: 'POST', path: '/orders', body };
    case 'COMPLETE_PAYMENT': {
      const { id: _id, ...rest } = body;
      const paymentMethod = typeof body.paymentMethod === 'string' && body.paymentMethod ? body.paymentMethod : 'CASH';
      return { method: 'POST', path: `/orders/${id}/complete-payment`, body: { ...rest, paymentMethod } };
    }
    case 'CREATE_TABLE':
      return { method: 'POST', path: '/tables', body };
    case 'DELETE_TABLE':
      return { method: 'DELETE', path: `/tables/${id}` };
    case 'CREATE_CATEGORY':
      return { method: 'POST', path: '/categories', body };
    case 'DELETE_CATEGORY':
      return { method: 'DELETE', path: `/categories/${id}` };
    case 'CREATE_MENU_ITEM':
      return { method: 'POST', path: '/menu-items', body };
    case 'UPDATE_MENU_ITEM':
      return { method: 'PATCH', path: `/menu-items/${id}`, body };
    case 'DELETE_MENU_ITEM':
      return { method: 'DELETE', path: `/menu-items/${id}` };
    case 'CREATE_COUPON':
      return { method: 'POST', path: '/coupons', body };
    case 'DELETE_COUPON':
      return { method: 'DELETE', path: `/coupons/${id}` };
    default:
      return null;
  }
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

type Settled = Exclude<Outcome, { kind: 'stop' }>;

/** An entry on its way: as stored when it was read, and as sent. */
interface Sending {
  stored: StoredEntry;
  queuedText: string;
  body: Body;
  call: ReplayCall | null;
}

/** A batch call's answer as the service gives it: one result per call it made. */
function readResults(data: unknown): CallResult[] | null {
  const results = typeof data === 'object' && data !== null ? (data as { results?: unknown }).results : undefined;
  if (!Array.isArray(results)) return null;
  const valid = results.every((r) => typeof r === 'object' && r !== null && typeof (r as CallResult).status === 'number');
  return valid ? (results as CallResult[]) : null;
}

/** A refused call of a batch, in the shape a refused lone call has. */
const asRefusal = (result: CallResult) => ({ response: { status: result.status, data: result.body } });

/** The batch call itself is unknown to the service or refused whole: send one call at a time. */
function batchNotTaken(error: unknown): boolean {
  const status = failureStatus(error);
  return status !== undefined && status >= 400 && status <= 499 && status !== 401 && status !== 403;
}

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

  // Set once the service has refused a batch call: this runner then sends one call at a time.
  let oneByOne = false;

  /** What a refused call means for its entry: kept for an administrator, dropped for good, or the run ends. */
  function judgeRefusal(entry: SyncQueueEntry, error: unknown): Outcome {
    log.error('Sync error for item:', entryForLog(entry), describeFailure(error));
    const status = failureStatus(error);
    if (status === 403) return { kind: 'refused', status, message: ADMIN_MUST_SEND };
    if (!isPermanentSyncError(error)) return { kind: 'stop' };
    return { kind: 'refused', status: status ?? null, message: failureMessageText(error) };
  }

  /** Makes one entry's call; never throws. */
  async function sendOne(sending: Sending): Promise<Outcome[]> {
    if (!sending.call) return [{ kind: 'sent', answer: undefined }];
    try {
      return [{ kind: 'sent', answer: await env.api.call(sending.call) }];
    } catch (error) {
      return [judgeRefusal(sending.stored.entry, error)];
    }
  }

  /**
   * Sends a group of entries as one batch; the outcomes of the first entries, ending at the
   * first 'stop' when there is one. None at all when the service does not take batches.
   */
  async function sendBatch(all: Sending[]): Promise<Outcome[]> {
    const group = fitting(all);
    const calls = group.flatMap((sending) => (sending.call ? [sending.call] : []));
    let results: CallResult[] = [];
    if (calls.length > 0) {
      try {
        const answer = await env.api.batch(calls);
        const read = readResults(answer?.data);
        if (!read) throw new Error('unreadable batch answer');
        results = read;
      } catch (error) {
        if (batchNotTaken(error)) {
          log.warn('The service takes no batch; sending one change at a time:', describeFailure(error));
          oneByOne = true;
          return [];
        }
        log.error('Sync error for batch:', describeFailure(error));
        return [{ kind: 'stop' }];
      }
    }
    const outcomes: Outcome[] = [];
    let next = 0;
    for (const sending of group) {
      if (!sending.call) {
        outcomes.push({ kind: 'sent', answer: undefined });
        continue;
      }
      const result = results[next++];
      // The service stopped before this call (after a refusal for good, the next batch goes
      // on from here); a batch with no result at all ends the run.
      if (!result) return results.length === 0 ? [...outcomes, { kind: 'stop' }] : outcomes;
      const outcome: Outcome =
        result.status >= 200 && result.status <= 299
          ? { kind: 'sent', answer: { data: result.body } }
          : judgeRefusal(sending.stored.entry, asRefusal(result));
      outcomes.push(outcome);
      if (outcome.kind === 'stop') return outcomes;
    }
    return outcomes;
  }

  const groupSize = () => (oneByOne ? 1 : BATCH_SIZE);

  /** The first entries whose calls fit in one batch's text; at least one, whatever its size. */
  function fitting(group: Sending[]): Sending[] {
    let text = 0;
    let count = 0;
    for (const sending of group) {
      const size = sending.call ? JSON.stringify(sending.call).length : 0;
      if (count > 0 && text + size > BATCH_TEXT) break;
      text += size;
      count += 1;
    }
    return group.slice(0, count);
  }

  function prepare(head: StoredEntry[], map: RunIdMap): Sending[] {
    return head.map((stored) => {
      const body = substituteIndexed((stored.entry.payload ?? {}) as Body, map.index);
      const sent = withAges(stored.entry, body, env.clock ?? browserPageClock, env.now());
      return { stored, queuedText: JSON.stringify(stored.entry.payload), body, call: callFor(stored.entry.type, sent) };
    });
  }

  /**
   * Turns into sent each change of a menu item answered "not found" whose item a later entry of
   * the queue deletes, alone or with its category: the service holds no such item because an
   * earlier send of this queue, whose answer was lost, made the change and the deletion both.
   */
  async function settleDeletedLater(tx: KeptTx, answered: Sending[], outcomes: Settled[], map: RunIdMap): Promise<void> {
    const moot = (at: number) => {
      const outcome = outcomes[at];
      return outcome.kind === 'refused' && outcome.status === 404 && answered[at].stored.entry.type === 'UPDATE_MENU_ITEM';
    };
    if (!answered.some((_, at) => moot(at))) return;
    const queue = await storedEntries(tx);
    // A record is named by the id it was queued under or the service's id for it.
    const names = (payload: Body, sent: Body, key: string) => new Set([payload[key], sent[key]].filter((id) => typeof id === 'string' && id !== ''));
    answered.forEach((sending, at) => {
      if (!moot(at)) return;
      const queued = (sending.stored.entry.payload ?? {}) as Body;
      const gone = {
        DELETE_MENU_ITEM: names(queued, sending.body, 'id'),
        DELETE_CATEGORY: names(queued, sending.body, 'categoryId'),
      } as Partial<Record<string, Set<unknown>>>;
      const deletedBy = queue.find(({ seq, entry }) => {
        const ids = gone[entry.type];
        if (seq <= sending.stored.seq || !ids) return false;
        const payload = (entry.payload ?? {}) as Body;
        return ids.has(payload.id) || ids.has(substituteIndexed(payload, map.index).id);
      });
      if (!deletedBy) return;
      log.warn('A change of a record deleted later in the queue counts as sent:', entryForLog(sending.stored.entry), entryForLog(deletedBy.entry));
      outcomes[at] = { kind: 'sent', answer: undefined };
    });
  }

  /** Records what was settled with one answer: the dropped list or the order records and the id map. */
  async function recordOutcome(tx: KeptTx, sending: Sending, outcome: Settled, unchanged: boolean, map: RunIdMap): Promise<void> {
    const { entry } = sending.stored;
    if (outcome.kind === 'refused') {
      if (outcome.status !== 403) {
        log.warn('Permanent error detected. Skipping and discarding this invalid item to unblock the queue:', entryForLog(entry), outcome.message);
      }
      if (unchanged) await keepDropped(tx, { entry, status: outcome.status, message: outcome.message, droppedAt: env.now().toISOString() });
      return;
    }
    const { body } = sending;
    await afterOrderSettled(tx, entry, ((entry.payload ?? {}) as Body).id, body.id, outcome.answer?.data);
    const givenId = answerId(outcome.answer);
    const sentId = body.id === undefined || body.id === null ? '' : String(body.id);
    if (givenId && sentId && givenId !== sentId && !map.pairs.some(([f, t]) => f === sentId && t === givenId)) {
      tx.store(KEPT_STORE.idMap).add([sentId, givenId]);
      const mapped: [string, string] = [sentId, givenId];
      // The next group's bodies are built before this commit ends; a failed commit ends the run.
      map.pairs.push(mapped);
      addToIndex(map.index, mapped, map.pairs.length - 1);
    }
  }

  /**
   * Settles the answered entries in one transaction: each leaves the queue unless a newer
   * offline change replaced its payload while its call was under way (then it stays, to be
   * sent again). Reads the next group and marks it as being sent, so that no offline change
   * folds itself into an entry the service may already have. Gives back that group as soon as
   * the transaction has read it, and the commit apart.
   */
  function settle(group: Sending[], outcomes: Settled[], last: boolean, map: RunIdMap): StagedChange<StoredEntry[]> {
    return kept.stage(async (tx) => {
      const queue = tx.store(KEPT_STORE.queue);
      const size = groupSize();
      const answered = group.slice(0, outcomes.length);
      // The entries as stored now and the queue's head, asked for at once.
      const [nows, head] = await Promise.all([
        Promise.all(answered.map((sending) => request(queue.get(sending.stored.seq)) as Promise<SyncQueueEntry | undefined>)),
        last ? Promise.resolve([]) : queueHead(tx, answered.length + size),
      ]);
      await settleDeletedLater(tx, answered, outcomes, map);
      const removed = new Set<number>();
      for (let at = 0; at < answered.length; at += 1) {
        const sending = answered[at];
        const now = nows[at];
        const unchanged = now?.id === sending.stored.entry.id && JSON.stringify(now.payload) === sending.queuedText;
        await recordOutcome(tx, sending, outcomes[at], unchanged, map);
        if (unchanged) {
          queue.delete(sending.stored.seq);
          removed.add(sending.stored.seq);
        }
      }
      const next = head.filter((stored) => !removed.has(stored.seq)).slice(0, size);
      markSending(tx, next);
      return next;
    });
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
      const [first, pairs, waiting] = await kept.change(async (tx) => {
        const read = await Promise.all([queueHead(tx, groupSize()), readIdMap(tx), queueLength(tx)]);
        markSending(tx, read[0]);
        return read;
      });
      const map: RunIdMap = { pairs, index: indexIds(pairs) };
      let processed = 0;
      let pending = waiting;
      let group = first;
      // The previous group's settlement, written to the disk while this group's call is made:
      // entries still leave the queue in order, and a run stops at the first that could not.
      let writing: { entries: SyncQueueEntry[]; committed: Promise<void> } | null = null;
      const written = async (): Promise<boolean> => {
        if (!writing) return true;
        const { entries, committed } = writing;
        writing = null;
        try {
          await committed;
          return true;
        } catch (storageError) {
          // The service has the changes but the queue could not record it: stop, send again later.
          log.error('Sync error for items:', entries.map(entryForLog), describeFailure(storageError));
          return false;
        }
      };
      while (group.length > 0) {
        const sendings = prepare(group, map);
        const outcomes = oneByOne ? await sendOne(sendings[0]) : await sendBatch(sendings);
        if (outcomes.length === 0) {
          // The service took no batch: the same entries go one at a time.
          group = group.slice(0, 1);
          continue;
        }
        if (!(await written())) break;
        const stopped = outcomes.some((outcome) => outcome.kind === 'stop');
        const settled = outcomes.filter((outcome): outcome is Settled => outcome.kind !== 'stop');
        const staged = settle(sendings, settled, stopped, map);
        const entries = sendings.slice(0, settled.length).map((sending) => sending.stored.entry);
        try {
          group = await staged.result;
        } catch (storageError) {
          log.error('Sync error for items:', entries.map(entryForLog), describeFailure(storageError));
          break;
        }
        writing = { entries, committed: staged.committed };
        processed += settled.length;
        pending = Math.max(0, pending - settled.length);
        const refused = settled.filter((outcome) => outcome.kind === 'refused').length;
        if (settled.length > 0) publish(refused > 0 ? { pending, dropped: state.dropped + refused } : { pending });
        if (stopped) break;
      }
      await written();
      if (processed > 0) env.events.dispatchEvent(new Event(OFFLINE_ORDERS_SYNCED_EVENT));
      await kept.change(async (tx) => {
        markSending(tx, []);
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
