// The replay's service calls. A refusal of one of them never ends the sign-in: an entry that
// the signed-in user may not send waits in "not sent" while the rest of the queue goes on.
import { api } from '../api/client';
import type { SyncApi } from './syncRunner';

const REPLAY = { keepSignIn: true } as const;

export const serviceSyncApi: SyncApi = {
  // The queued body goes as it was queued (a payment's method, billed amount and lines, its age).
  call: ({ method, path, body }) => api.request({ method, url: path, data: body, ...REPLAY }),
  // One request for many calls: each call apart would cost its own round trip, and a preflight
  // for every path that names a record.
  batch: (calls) => api.post('/sync/batch', { calls }, REPLAY),
};
