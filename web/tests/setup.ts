import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { afterEach } from 'vitest';
import { storeDrawnCopies } from '../sync/localCopies';

afterEach(() => {
  // A screen's answer stored after its paint must not land in the next test's storage.
  storeDrawnCopies();
  localStorage.clear();
  // A fresh factory is a fresh, empty terminal database for the next test.
  globalThis.indexedDB = new IDBFactory();
});
