import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { afterEach } from 'vitest';

afterEach(async () => {
  // A screen's answer stored after its paint must not land in the next test's storage. Imported
  // here, not at the top, so the module is the one the test itself saw (with its mocks).
  const { storeDrawnCopies } = await import('../sync/localCopies');
  storeDrawnCopies();
  localStorage.clear();
  // A fresh factory is a fresh, empty terminal database for the next test.
  globalThis.indexedDB = new IDBFactory();
});
