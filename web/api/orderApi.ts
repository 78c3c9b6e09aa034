import type { Order, OrderStatus } from '../lib/types';
import { api, seg } from './client';

export interface NewOrderLine {
  menuItemId: string;
  quantity: number;
  price: number | string;
}

export interface NewOrder {
  id?: string;
  restaurantId: string | null | undefined;
  tableId: string;
  items: NewOrderLine[];
  couponCode: string | null;
  /** One edit of one order: a re-send of the same edit changes nothing more. */
  editId?: string;
  /** The order's lines as this terminal last read them from the service; [] for a new order. */
  baseItems?: Array<{ menuItemId: string; quantity: number; price?: number | string }>;
  /** Placed online: the service prices it from its own menu, coupon and settings. */
  online?: true;
}

/** The bill the guest was given, so the service records a payment only at that amount. */
export interface BilledPayment {
  billedAmount: number;
  billedItems: NewOrderLine[];
}

export interface OrderQuery {
  restaurantId?: string | null;
  startDate?: string;
  endDate?: string;
}

export const orderApi = {
  create: (order: NewOrder) => api.post<Order>('/orders', order),
  findAll: (query: OrderQuery) =>
    api.get<Order[]>('/orders', {
      params: { restaurantId: query.restaurantId, startDate: query.startDate, endDate: query.endDate },
    }),
  findOne: (id: string) => api.get<Order>(`/orders/${seg(id)}`),
  updateStatus: (id: string, status: OrderStatus) =>
    api.patch<Order>(`/orders/${seg(id)}/status`, { status }),
  completePayment: (id: string, billed?: BilledPayment) =>
    api.post<Order>(`/orders/${seg(id)}/complete-payment`, { paymentMethod: 'CASH', ...billed }),
  transferTable: (id: string, newTableId: string) =>
    api.post(`/orders/${seg(id)}/transfer`, { newTableId }),
};
