import { webcrypto } from 'node:crypto';
import { describe, expect, test, vi } from 'vitest';
import { createTokenVault, TOKEN_STORAGE_KEY, type KeyStore, type TokenVaultDeps } from '../../lib/authToken';

const subtle = webcrypto.subtle as SubtleCrypto;

function memoryStorage() {
  const map = new Map<string, string>();
  return {
    map,
    getItem: (k: string) => map.get(k) ?? null,
    setItem: (k: string, v: string) => void map.set(k, v),
    removeItem: (k: string) => void map.delete(k),
  };
}

// Like the IndexedDB store: one non-extractable key, created on first use and then kept.
function memoryKeyStore(): KeyStore {
  let key: Promise<CryptoKey> | null = null;
  return {
    getOrCreateKey: () =>
      (key ??= subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']) as Promise<CryptoKey>),
  };
}

function deps(overrides: Partial<TokenVaultDeps> = {}): TokenVaultDeps {
  return {
    storage: memoryStorage(),
    subtle,
    keyStore: memoryKeyStore(),
    randomBytes: (n) => webcrypto.getRandomValues(new Uint8Array(n)),
    ...overrides,
  };
}

const TOKEN = 'eyJhbGciOi.secret-token-value.xyz';

describe('token vault', () => {
  test('a token set in one run is opened by the next, and is never stored in clear text', async () => {
    const shared = deps();
    const first = createTokenVault(shared);
    await first.setToken(TOKEN);
    expect(first.getToken()).toBe(TOKEN);
    const stored = (shared.storage as ReturnType<typeof memoryStorage>).map.get(TOKEN_STORAGE_KEY)!;
    expect(stored).toBeTruthy();
    expect(stored).not.toContain(TOKEN);
    expect(stored).not.toContain(btoa(TOKEN).slice(0, 12));

    const next = createTokenVault(shared);
    expect(next.getToken()).toBeNull();
    await next.loadToken();
    expect(next.getToken()).toBe(TOKEN);
  });

  test('clearing removes the token from memory and storage', async () => {
    const shared = deps();
    const vault = createTokenVault(shared);
    await vault.setToken(TOKEN);
    vault.clearToken();
    expect(vault.getToken()).toBeNull();
    const again = createTokenVault(shared);
    await again.loadToken();
    expect(again.getToken()).toBeNull();
  });

  test('a clear while the token is still being sealed leaves nothing stored', async () => {
    const shared = deps();
    const vault = createTokenVault(shared);
    const pending = vault.setToken(TOKEN);
    vault.clearToken();
    await pending;
    expect((shared.storage as ReturnType<typeof memoryStorage>).map.size).toBe(0);
    expect(vault.getToken()).toBeNull();
  });

  test.each([
    ['sealed under a key that is gone', (d: TokenVaultDeps) => ({ ...d, keyStore: memoryKeyStore() })],
    ['tampered with', (d: TokenVaultDeps) => {
      const s = d.storage as ReturnType<typeof memoryStorage>;
      const rec = JSON.parse(s.map.get(TOKEN_STORAGE_KEY)!);
      rec.data = btoa('x'.repeat(40));
      s.map.set(TOKEN_STORAGE_KEY, JSON.stringify(rec));
      return d;
    }],
    ['not a sealed record', (d: TokenVaultDeps) => {
      (d.storage as ReturnType<typeof memoryStorage>).map.set(TOKEN_STORAGE_KEY, TOKEN);
      return d;
    }],
  ])('a token %s is not opened and reads as signed out', async (_case, spoil) => {
    const shared = deps();
    await createTokenVault(shared).setToken(TOKEN);
    const vault = createTokenVault(spoil(shared));
    await vault.loadToken();
    expect(vault.getToken()).toBeNull();
  });

  test('a key store that cannot be reached at start keeps the sealed token for a later run', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const shared = deps();
    await createTokenVault(shared).setToken(TOKEN);
    const unreachable = createTokenVault({ ...shared, keyStore: { getOrCreateKey: () => Promise.reject(new Error('blocked')) } });
    await unreachable.loadToken();
    expect(unreachable.getToken()).toBeNull();
    expect(errors).toHaveBeenCalledTimes(1);
    const later = createTokenVault(shared);
    await later.loadToken();
    expect(later.getToken()).toBe(TOKEN);
    errors.mockRestore();
  });

  test('without WebCrypto the token lives in memory only', async () => {
    const shared = deps({ subtle: null, keyStore: null });
    const vault = createTokenVault(shared);
    await vault.setToken(TOKEN);
    expect(vault.getToken()).toBe(TOKEN);
    expect((shared.storage as ReturnType<typeof memoryStorage>).map.size).toBe(0);
  });

  test('a failing key store keeps the sign-in for this run and logs no token', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const vault = createTokenVault(deps({ keyStore: { getOrCreateKey: () => Promise.reject(new Error('quota')) } }));
    await vault.setToken(TOKEN);
    expect(vault.getToken()).toBe(TOKEN);
    expect(JSON.stringify(errors.mock.calls)).not.toContain(TOKEN);
    errors.mockRestore();
  });
});
