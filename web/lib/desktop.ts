// The page's only road to the desktop host's native commands. In a plain browser the
// wrappers call nothing and give their empty value, so the same script runs in both.

type InvokeFn = (name: string, args?: Record<string, unknown>) => Promise<unknown>;

interface BridgeGlobal {
  core?: { invoke?: InvokeFn } | null;
  invoke?: InvokeFn;
}

interface BridgeInternals {
  ipc?: (message: Record<string, unknown>) => void;
}

// Names installed by the host's bridge script before the page's own script runs; the third
// is never installed by this host but still marks a desktop page.
const GLOBAL_NAME = '__PLOVANI__';
const INTERNALS_NAME = '__PLOVANI_INTERNALS__';
const IPC_NAME = '__PLOVANI_IPC__';

type BridgeWindow = Window & Record<string, unknown>;

function bridgeWindow(): BridgeWindow | undefined {
  return typeof window === 'undefined' ? undefined : (window as unknown as BridgeWindow);
}

function detectDesktopHost(): boolean {
  const w = bridgeWindow();
  if (!w) return false;
  return w[GLOBAL_NAME] !== undefined || w[INTERNALS_NAME] !== undefined || w[IPC_NAME] !== undefined;
}

/** Decided once, when this module is first evaluated; a bridge installed later is never noticed. */
export const isDesktopHost: boolean = detectDesktopHost();

export const NOT_DESKTOP_MESSAGE = 'This page is not running inside the Plovani desktop host';
export const NO_BRIDGE_MESSAGE = 'The desktop bridge interface was not found';

function invokeThroughIpc(
  w: BridgeWindow,
  ipc: NonNullable<BridgeInternals['ipc']>,
  name: string,
  args?: Record<string, unknown>,
): Promise<unknown> {
  return new Promise((resolve, reject) => {
    const id = Math.floor(Math.random() * 1_000_000);
    const callback = `_${id}`;
    const error = `_${id + 1}`;
    const cleanUp = () => {
      delete w[callback];
      delete w[error];
    };
    w[callback] = (value: unknown) => {
      cleanUp();
      resolve(value);
    };
    w[error] = (value: unknown) => {
      cleanUp();
      reject(value);
    };
    try {
      ipc({ cmd: name, callback, error, ...args });
    } catch (err) {
      // No answer will ever come: do not leave the one-time functions behind.
      cleanUp();
      reject(err);
    }
  });
}

/** Calls a native command; rejects outside the desktop host or with the host's rejection. */
export async function invokeNative(name: string, args?: Record<string, unknown>): Promise<unknown> {
  const w = bridgeWindow();
  if (!isDesktopHost || !w) throw new Error(NOT_DESKTOP_MESSAGE);
  const bridge = w[GLOBAL_NAME] as BridgeGlobal | null | undefined;
  if (bridge?.core?.invoke) return await bridge.core.invoke(name, args);
  if (bridge?.invoke) return await bridge.invoke(name, args);
  const internals = w[INTERNALS_NAME] as BridgeInternals | null | undefined;
  if (internals?.ipc) return await invokeThroughIpc(w, internals.ipc, name, args);
  throw new Error(NO_BRIDGE_MESSAGE);
}

/** The folder the user picked, or null when cancelled, failed or outside the desktop host. */
export async function selectDirectory(): Promise<string | null> {
  if (!isDesktopHost) return null;
  try {
    return (await invokeNative('select_directory')) as string | null;
  } catch (err) {
    console.error('Failed to select a directory:', err);
    return null;
  }
}

/** True only when the host wrote the file. */
export async function saveCsvFile(content: string, defaultName: string): Promise<boolean> {
  if (!isDesktopHost) return false;
  let saved = false;
  try {
    saved = (await invokeNative('save_csv_file', { content, defaultName })) as boolean;
  } catch (err) {
    console.error('Failed to save the CSV file:', err);
  }
  await windowRepainted();
  return saved;
}

/**
 * Resolves once the page has drawn a frame. The save dialog has just left the window, whose
 * content must be drawn again; an alert shown before that frame holds the page's process, and
 * the window would stay blank behind the alert until it is answered.
 */
function windowRepainted(): Promise<void> {
  if (typeof requestAnimationFrame !== 'function') return Promise.resolve();
  return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 0))));
}

/** Appends the order to the monthly log under the folder; gives the log's path or null. */
export async function saveOrderLocally(order: object, targetDir: string | null | undefined): Promise<string | null> {
  if (!isDesktopHost || !targetDir) return null;
  try {
    const orderJson = JSON.stringify(order);
    return (await invokeNative('save_order_locally', { orderJson, targetDir })) as string | null;
  } catch (err) {
    console.error('Failed to log the order locally:', err);
    return null;
  }
}
