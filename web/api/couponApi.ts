import type { Coupon } from '../lib/types';
import { api, seg } from './client';

export interface NewCoupon {
  id?: string;
  code: string;
  discountPercentage: number;
  restaurantId: string | null | undefined;
}

export const couponApi = {
  findAll: (restaurantId: string | null | undefined) =>
    api.get<Coupon[]>('/coupons', { params: { restaurantId } }),
  create: (coupon: NewCoupon) => api.post<Coupon>('/coupons', coupon),
  remove: (id: string) => api.delete(`/coupons/${seg(id)}`),
  validate: (code: string, restaurantId: string | null | undefined) =>
    api.get<Pick<Coupon, 'code' | 'discountPercentage'>>('/coupons/validate', {
      params: { code, restaurantId },
    }),
};
