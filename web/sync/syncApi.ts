// The replay's service calls, bound to the API client's groups.
import { couponApi, menuApi, orderApi, tableApi } from '../api';
import type { NewCategory, NewCoupon, NewMenuItem, NewOrder, NewTable, MenuItemFields } from '../api';
import { api, seg } from '../api/client';
import type { SyncApi } from './syncRunner';

export const serviceSyncApi: SyncApi = {
  createOrder: (body) => orderApi.create(body as unknown as NewOrder),
  // The queued body goes as it was queued (method, billed amount and lines, the payment's age),
  // so this call is made here rather than through `orderApi.completePayment`.
  completePayment: (id, body) => api.post(`/orders/${seg(id)}/complete-payment`, body),
  createTable: (body) => tableApi.create(body as unknown as NewTable),
  removeTable: (id) => tableApi.remove(id),
  createCategory: (body) => menuApi.createCategory(body as unknown as NewCategory),
  deleteCategory: (id) => menuApi.deleteCategory(id),
  createMenuItem: (body) => menuApi.createItem(body as unknown as NewMenuItem),
  updateMenuItem: (id, body) => menuApi.updateItem(id, body as unknown as MenuItemFields),
  deleteMenuItem: (id) => menuApi.deleteItem(id),
  createCoupon: (body) => couponApi.create(body as unknown as NewCoupon),
  removeCoupon: (id) => couponApi.remove(id),
};
