// The part of the web platform's Storage the modules use; tests hand in their own.
export type KeyValueStorage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;
