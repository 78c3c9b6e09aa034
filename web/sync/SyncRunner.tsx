// The header's connection badge and sync button, and the runner's life inside the shell.
import { useEffect, useRef, useState } from 'react';
import { RotateCw, TriangleAlert, Wifi, WifiOff } from 'lucide-react';
import { clsx as cn } from 'clsx';
import { connection as browserConnection, type Connection } from './connection';
import { DroppedChanges } from './DroppedChanges';
import { browserKeptDb } from './keptStore';
import { OFFLINE_ORDER_QUEUED_EVENT } from './offlineQueue';
import { serviceSyncApi } from './syncApi';
import { createSyncRunner, type SyncEnv, type SyncRunner as Runner, type SyncRunnerState } from './syncRunner';

const RECOUNT_INTERVAL_MS = 4000;

const SYNC_LOCK = 'plovani-offline-sync';

/** One run across every window of this storage, where the platform has Web Locks. */
function webLockExclusive(): SyncEnv['exclusive'] {
  const locks = typeof navigator !== 'undefined' ? navigator.locks : undefined;
  if (!locks) return undefined;
  return async (run) => {
    let ran = false;
    await locks.request(SYNC_LOCK, { ifAvailable: true }, async (lock) => {
      if (!lock) return;
      ran = true;
      await run();
    });
    return ran;
  };
}

function browserSyncEnv(): SyncEnv {
  return {
    api: serviceSyncApi,
    kept: browserKeptDb(),
    storage: localStorage,
    events: window,
    isOnline: browserConnection.isOnline,
    log: console,
    newId: () => crypto.randomUUID(),
    now: () => new Date(),
    exclusive: webLockExclusive(),
  };
}

const PILL = 'inline-flex items-center gap-1.5 rounded-full border px-3 py-1 text-[11px] font-bold tracking-widest uppercase';

export default function SyncRunner({ env, connection = browserConnection }: { env?: SyncEnv; connection?: Connection }) {
  const [runnerState, setRunnerState] = useState<SyncRunnerState>({ pending: 0, syncing: false, dropped: 0 });
  const [runEnv] = useState<SyncEnv>(() => env ?? browserSyncEnv());
  const [runner] = useState<Runner>(() => createSyncRunner(runEnv, setRunnerState));
  const [droppedOpen, setDroppedOpen] = useState(false);
  const [online, setOnline] = useState(() => connection.isOnline());
  // Strict mode mounts twice; the old-format migration must still happen once per shell.
  const migrated = useRef(false);

  useEffect(() => {
    if (!migrated.current) {
      migrated.current = true;
      void runner.migrateOfflineOrders().then(() => runner.recountPending());
    }
    // The platform's events and the service's first answer after none both arrive here.
    const unsubscribe = connection.subscribe((nowOnline) => {
      setOnline(nowOnline);
      if (nowOnline) void runner.runSync();
    });
    setOnline(connection.isOnline());
    const recount = () => void runner.recountPending();
    window.addEventListener(OFFLINE_ORDER_QUEUED_EVENT, recount);
    recount();
    const interval = window.setInterval(recount, RECOUNT_INTERVAL_MS);
    return () => {
      unsubscribe();
      window.removeEventListener(OFFLINE_ORDER_QUEUED_EVENT, recount);
      window.clearInterval(interval);
    };
  }, [runner, connection]);

  const { pending, syncing, dropped } = runnerState;
  return (
    <div className="flex items-center gap-3">
      {online ? (
        <span className={cn(PILL, 'border-green-300 bg-green-50 text-green-700')}>
          <Wifi className="h-3.5 w-3.5" aria-hidden />
          Online
        </span>
      ) : (
        <span className={cn(PILL, 'animate-pulse border-red-300 bg-red-50 text-red-600')}>
          <WifiOff className="h-3.5 w-3.5" aria-hidden />
          Offline Mode
        </span>
      )}
      {pending > 0 && (
        <button
          type="button"
          className={cn(
            PILL,
            online
              ? 'animate-bounce border-amber-500 bg-amber-500 text-white hover:bg-amber-600'
              : 'cursor-not-allowed border-gray-300 bg-gray-200 text-gray-500',
          )}
          title={online ? 'Sync pending offline orders to server' : 'Connect to internet to sync'}
          disabled={syncing || !online}
          onClick={() => void runner.runSync()}
        >
          <RotateCw className={cn('h-3.5 w-3.5', syncing && 'animate-spin')} aria-hidden />
          {syncing ? 'Syncing...' : `Sync (${pending} pending)`}
        </button>
      )}
      {dropped > 0 && (
        <button
          type="button"
          className={cn(PILL, 'border-red-400 bg-red-600 text-white hover:bg-red-700')}
          title="Changes the server refused: look at them"
          onClick={() => setDroppedOpen(true)}
        >
          <TriangleAlert className="h-3.5 w-3.5" aria-hidden />
          {`${dropped} not sent`}
        </button>
      )}
      {droppedOpen && (
        <DroppedChanges
          kept={runEnv.kept}
          storage={runEnv.storage}
          onChanged={() => void runner.recountPending()}
          onSendAgain={() => void runner.runSync()}
          onClose={() => setDroppedOpen(false)}
        />
      )}
    </div>
  );
}
