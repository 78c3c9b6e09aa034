// The part of the web platform's Storage the modules use; tests hand in their own.
export type KeyValueStorage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

/** A storage whose keys can be listed, for tidying and making room. */
export type ListableStorage = KeyValueStorage & Pick<Storage, 'key' | 'length'>;

/** Does this error say the storage is full? */
export function isQuotaError(error: unknown): boolean {
  if (typeof error !== 'object' || error === null) return false;
  const { name, code } = error as { name?: unknown; code?: unknown };
  return name === 'QuotaExceededError' || name === 'NS_ERROR_DOM_QUOTA_REACHED' || code === 22 || code === 1014;
}
