import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { afterEach } from 'vitest';

afterEach(() => {
  localStorage.clear();
  // A fresh factory is a fresh, empty terminal database for the next test.
  globalThis.indexedDB = new IDBFactory();
});
