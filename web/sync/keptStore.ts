// The terminal's unsent work (the offline queue, the order records, the changes the service
// refused and the id map) lives in one IndexedDB database: every change is one transaction,
// which the browser runs one at a time across all windows of this storage, and a change counts
// as made only once its transaction has been committed to the disk.
import type { KeyValueStorage } from '../lib/storage';
import { ALL_STORES, KEPT_DB_NAME, KEPT_DB_VERSION, KEPT_STORE } from './keptSchema';
import { takeOverLegacy } from './legacyImport';

export { KEPT_DB_NAME, KEPT_STORE, KV, LEGACY_KEYS, request } from './keptSchema';

/** The one sentence a user sees when a change could not be stored. */
export const NOT_KEPT_MESSAGE = 'This change was not saved: the terminal could not store it.';

/** A change refused by storage; nothing of it was kept. */
export class NotKeptError extends Error {
  constructor(cause: unknown) {
    super(cause instanceof Error ? `not kept: ${cause.name}: ${cause.message}` : 'not kept');
    this.name = 'NotKeptError';
  }
}

export function isNotKept(error: unknown): error is NotKeptError {
  return error instanceof NotKeptError;
}

/**
 * Runs a step that may keep an offline change; when storage refused it, the user is told in
 * the one sentence and null comes back (nothing was kept). Other failures go on up.
 */
export async function keptOrTold<T>(step: () => Promise<T>, tell: (text: string) => void = (text) => alert(text)): Promise<T | null> {
  try {
    return await step();
  } catch (error) {
    if (!isNotKept(error)) throw error;
    console.error('A change was not kept:', error.message);
    tell(NOT_KEPT_MESSAGE);
    return null;
  }
}

/** One transaction over every store. */
export interface KeptTx {
  store(name: (typeof KEPT_STORE)[keyof typeof KEPT_STORE]): IDBObjectStore;
  /**
   * A synchronous step run once `body` is done, still inside the transaction (local-storage
   * writes that belong to the change); throwing refuses the whole change. Returns nothing.
   */
  finally(step: () => void): void;
  /** Undoes a step's effect outside the database when the transaction does not commit. */
  onUndo(undo: () => void): void;
}

/** A change whose body has run while its commit may still be under way. */
export interface StagedChange<T> {
  /** The body's result, before the commit; throws NotKeptError when the body failed. */
  result: Promise<T>;
  /** Resolves once the change is on the disk, else throws NotKeptError (then nothing of it was kept). */
  committed: Promise<void>;
}

export interface KeptDb {
  /** Runs `body` in one read-write transaction; resolves once it is committed, else throws NotKeptError. */
  change<T>(body: (tx: KeptTx) => Promise<T> | T): Promise<T>;
  /**
   * The same change, giving its result as soon as the body has run, so a caller can go on
   * with work that does not need the change on the disk yet while the commit is written.
   */
  stage<T>(body: (tx: KeptTx) => Promise<T> | T): StagedChange<T>;
  /** Runs `body` in one read-only transaction. */
  read<T>(body: (tx: KeptTx) => Promise<T> | T): Promise<T>;
}

/**
 * Opens the database, making it on the first open, then takes over whatever the older version's
 * local-storage keys hold now (nothing is waited for when they hold nothing).
 */
function openDatabase(factory: IDBFactory, legacy: KeyValueStorage | null): Promise<IDBDatabase> {
  const opened = new Promise<IDBDatabase>((resolve, reject) => {
    const opening = factory.open(KEPT_DB_NAME, KEPT_DB_VERSION);
    opening.onupgradeneeded = () => {
      const db = opening.result;
      db.createObjectStore(KEPT_STORE.queue);
      db.createObjectStore(KEPT_STORE.orders);
      db.createObjectStore(KEPT_STORE.idMap, { autoIncrement: true });
      db.createObjectStore(KEPT_STORE.kv);
    };
    opening.onsuccess = () => {
      const db = opening.result;
      // A newer version opened in another window: let it upgrade.
      db.onversionchange = () => db.close();
      resolve(db);
    };
    opening.onerror = () => reject(opening.error);
  });
  return opened.then(async (db) => {
    if (legacy) await takeOverLegacy(db, legacy);
    return db;
  });
}

export function openKeptDb(factory: IDBFactory, legacy: KeyValueStorage | null): KeptDb {
  let opened: Promise<IDBDatabase> | null = null;
  const database = () => {
    opened ??= openDatabase(factory, legacy).catch((error: unknown) => {
      opened = null;
      throw error;
    });
    return opened;
  };

  function run<T>(mode: IDBTransactionMode, body: (tx: KeptTx) => Promise<T> | T): StagedChange<T> {
    const notKept = (error: unknown) => (mode === 'readwrite' && !isNotKept(error) ? new NotKeptError(error) : error);
    // Settled by the body's end and by the commit; the commit never settles before the body.
    let bodyDone!: (ran: { ok: true; value: T } | { ok: false; error: unknown }) => void;
    const ran = new Promise<{ ok: true; value: T } | { ok: false; error: unknown }>((resolve) => (bodyDone = resolve));
    const committed = (async () => {
      let db: IDBDatabase;
      try {
        db = await database();
      } catch (error) {
        const failure = mode === 'readwrite' ? new NotKeptError(error) : error;
        bodyDone({ ok: false, error: failure });
        throw failure;
      }
      const tx = mode === 'readwrite' ? db.transaction(ALL_STORES, mode, { durability: 'strict' }) : db.transaction(ALL_STORES, mode);
      const steps: Array<() => void> = [];
      const undos: Array<() => void> = [];
      const completed = new Promise<void>((resolve, reject) => {
        tx.oncomplete = () => resolve();
        tx.onabort = () => reject(tx.error ?? new Error('transaction aborted'));
      });
      // An abort is reported through `completed`; these keep the request errors from surfacing twice.
      tx.onerror = (event) => event.preventDefault();
      const undo = () => {
        for (const step of undos.reverse()) {
          try {
            step();
          } catch (error) {
            console.error('Could not undo a change that was not kept:', error);
          }
        }
      };
      const kept: KeptTx = {
        store: (name) => tx.objectStore(name),
        finally: (step) => steps.push(step),
        onUndo: (step) => undos.push(step),
      };
      try {
        const value = await body(kept);
        for (const step of steps) step();
        bodyDone({ ok: true, value });
      } catch (error) {
        try {
          tx.abort();
        } catch {
          // already finished
        }
        undo();
        await completed.catch(() => undefined);
        const failure = notKept(error);
        bodyDone({ ok: false, error: failure });
        throw failure;
      }
      try {
        await completed;
      } catch (error) {
        undo();
        throw notKept(error);
      }
    })();
    const result = ran.then((outcome) => {
      if (!outcome.ok) throw outcome.error;
      return outcome.value;
    });
    // Callers that wait on one of the two must not see the other reported as unhandled.
    result.catch(() => undefined);
    committed.catch(() => undefined);
    return { result, committed };
  }

  async function finished<T>(staged: StagedChange<T>): Promise<T> {
    const value = await staged.result;
    await staged.committed;
    return value;
  }

  return {
    change: (body) => finished(run('readwrite', body)),
    stage: (body) => run('readwrite', body),
    read: (body) => finished(run('readonly', body)),
  };
}

const perFactory = new WeakMap<IDBFactory, KeptDb>();

/** The page's database (one per IndexedDB factory, so a test's fresh factory gets a fresh one). */
export function browserKeptDb(): KeptDb {
  const factory = globalThis.indexedDB;
  let kept = perFactory.get(factory);
  if (!kept) {
    kept = openKeptDb(factory, globalThis.localStorage ?? null);
    perFactory.set(factory, kept);
  }
  return kept;
}
