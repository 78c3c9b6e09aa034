// The bearer token never sits in local storage in clear text: it is sealed with AES-GCM
// under a non-extractable WebCrypto key that lives in IndexedDB (the key object itself is
// stored, its bytes can never be read back by script), and it is opened once into memory
// at start. Where WebCrypto or IndexedDB is missing the token is kept in memory only.

export const TOKEN_STORAGE_KEY = 'pos-auth-token';

export interface KeyStore {
  /** The stored key, or a new non-extractable one stored for the next run. */
  getOrCreateKey(): Promise<CryptoKey>;
}

export interface TokenVaultDeps {
  storage: Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;
  subtle: SubtleCrypto | null;
  keyStore: KeyStore | null;
  randomBytes: (n: number) => Uint8Array<ArrayBuffer>;
}

export interface TokenVault {
  getToken(): string | null;
  setToken(token: string): Promise<void>;
  clearToken(): void;
  loadToken(): Promise<void>;
}

interface SealedToken {
  v: 1;
  iv: string;
  data: string;
}

function toBase64(bytes: Uint8Array): string {
  let s = '';
  for (const b of bytes) s += String.fromCharCode(b);
  return btoa(s);
}

function fromBase64(text: string): Uint8Array<ArrayBuffer> {
  const s = atob(text);
  const out = new Uint8Array(s.length);
  for (let i = 0; i < s.length; i++) out[i] = s.charCodeAt(i);
  return out;
}

function parseSealed(text: string | null): SealedToken | null {
  if (!text) return null;
  try {
    const v = JSON.parse(text) as Partial<SealedToken>;
    if (v && v.v === 1 && typeof v.iv === 'string' && typeof v.data === 'string') {
      return v as SealedToken;
    }
  } catch {
    // unreadable: treated as no token
  }
  return null;
}

export function createTokenVault(deps: TokenVaultDeps): TokenVault {
  let current: string | null = null;
  // Bumped by every set and clear, so a slow encryption never writes over a newer state.
  let generation = 0;
  const canSeal = deps.subtle !== null && deps.keyStore !== null;

  function removeStored(): void {
    try {
      deps.storage.removeItem(TOKEN_STORAGE_KEY);
    } catch {
      // storage unavailable: nothing stored either
    }
  }

  return {
    getToken: () => current,

    async setToken(token: string): Promise<void> {
      current = token;
      const mine = ++generation;
      if (!canSeal) return;
      try {
        const key = await deps.keyStore!.getOrCreateKey();
        const iv = deps.randomBytes(12);
        const data = new Uint8Array(
          await deps.subtle!.encrypt({ name: 'AES-GCM', iv }, key, new TextEncoder().encode(token)),
        );
        if (mine !== generation) return;
        const sealed: SealedToken = { v: 1, iv: toBase64(iv), data: toBase64(data) };
        deps.storage.setItem(TOKEN_STORAGE_KEY, JSON.stringify(sealed));
      } catch (err) {
        // The sign-in still holds for this run; it just will not survive a restart.
        console.error('Could not store the sign-in token', err instanceof Error ? err.message : '');
      }
    },

    clearToken(): void {
      current = null;
      generation++;
      removeStored();
    },

    async loadToken(): Promise<void> {
      const mine = generation;
      let sealed: SealedToken | null = null;
      try {
        sealed = parseSealed(deps.storage.getItem(TOKEN_STORAGE_KEY));
      } catch {
        sealed = null;
      }
      if (!sealed || !canSeal) return;
      let key: CryptoKey;
      try {
        key = await deps.keyStore!.getOrCreateKey();
      } catch (err) {
        // The key store could not be reached this time: the sealed token stays for a later run.
        console.error('Could not open the stored sign-in token', err instanceof Error ? err.message : '');
        return;
      }
      try {
        const plain = await deps.subtle!.decrypt(
          { name: 'AES-GCM', iv: fromBase64(sealed.iv) },
          key,
          fromBase64(sealed.data),
        );
        if (mine === generation) current = new TextDecoder().decode(plain);
      } catch {
        // Sealed under a key that is gone or tampered with: it can never be opened again.
        if (mine === generation) removeStored();
      }
    },
  };
}

const DB_NAME = 'plovani-keys';
const DB_STORE = 'keys';
const KEY_ID = 'auth-token';

function request<T>(req: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
}

export function indexedDbKeyStore(idb: IDBFactory, subtle: SubtleCrypto): KeyStore {
  let pending: Promise<CryptoKey> | null = null;

  async function open(): Promise<IDBDatabase> {
    const req = idb.open(DB_NAME, 1);
    req.onupgradeneeded = () => req.result.createObjectStore(DB_STORE);
    return request(req);
  }

  async function getOrCreate(): Promise<CryptoKey> {
    const db = await open();
    try {
      const found = await request<CryptoKey | undefined>(
        db.transaction(DB_STORE, 'readonly').objectStore(DB_STORE).get(KEY_ID),
      );
      if (found) return found;
      const key = await subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, [
        'encrypt',
        'decrypt',
      ]);
      await request(db.transaction(DB_STORE, 'readwrite').objectStore(DB_STORE).put(key, KEY_ID));
      return key;
    } finally {
      db.close();
    }
  }

  return {
    getOrCreateKey() {
      pending ??= getOrCreate().catch((err: unknown) => {
        pending = null;
        throw err;
      });
      return pending;
    },
  };
}

function browserDeps(): TokenVaultDeps {
  const subtle = globalThis.crypto?.subtle ?? null;
  const idb = typeof indexedDB !== 'undefined' ? indexedDB : null;
  return {
    storage: globalThis.localStorage,
    subtle,
    keyStore: subtle && idb ? indexedDbKeyStore(idb, subtle) : null,
    randomBytes: (n) => globalThis.crypto.getRandomValues(new Uint8Array(n)),
  };
}

const vault = createTokenVault(browserDeps());

export const getToken = vault.getToken;
export const setToken = vault.setToken;
export const clearToken = vault.clearToken;
export const loadToken = vault.loadToken;
