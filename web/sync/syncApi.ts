// The replay's service calls. A refusal of one of them never ends the sign-in: an entry that
// the signed-in user may not send waits in "not sent" while the rest of the queue goes on.
import { api, seg } from '../api/client';
import type { SyncApi } from './syncRunner';

const REPLAY = { keepSignIn: true } as const;

export const serviceSyncApi: SyncApi = {
  createOrder: (body) => api.post('/orders', body, REPLAY),
  // The queued body goes as it was queued (method, billed amount and lines, the payment's age).
  completePayment: (id, body) => api.post(`/orders/${seg(id)}/complete-payment`, body, REPLAY),
  createTable: (body) => api.post('/tables', body, REPLAY),
  removeTable: (id) => api.delete(`/tables/${seg(id)}`, REPLAY),
  createCategory: (body) => api.post('/categories', body, REPLAY),
  deleteCategory: (id) => api.delete(`/categories/${seg(id)}`, REPLAY),
  createMenuItem: (body) => api.post('/menu-items', body, REPLAY),
  updateMenuItem: (id, body) => api.patch(`/menu-items/${seg(id)}`, body, REPLAY),
  deleteMenuItem: (id) => api.delete(`/menu-items/${seg(id)}`, REPLAY),
  createCoupon: (body) => api.post('/coupons', body, REPLAY),
  removeCoupon: (id) => api.delete(`/coupons/${seg(id)}`, REPLAY),
};
