export { api, apiErrorMessage, apiErrorStatus, describeApiError } from './client';
export {
  expectAnswer,
  isCategoryList,
  isCouponList,
  isMenuItemList,
  isNotTheAnswer,
  isOrder,
  isOrderOf,
  isPaidOrderOf,
  isRestaurant,
  isTableList,
  isValidCoupon,
  NotTheAnswer,
  serviceReason,
} from './answers';
export { authApi } from './authApi';
export { orderApi } from './orderApi';
export { tableApi } from './tableApi';
export { menuApi } from './menuApi';
export { restaurantApi } from './restaurantApi';
export { userApi } from './userApi';
export { couponApi } from './couponApi';
export { systemSettingsApi } from './systemSettingsApi';
export type * from './records';
export type { BilledPayment, NewOrder, NewOrderLine, OrderQuery } from './orderApi';
export type { NewTable } from './tableApi';
export type { NewCategory, NewMenuItem, MenuItemFields, ImportedMenuItem } from './menuApi';
export type { NewRestaurant } from './restaurantApi';
export type { NewUser } from './userApi';
export type { NewCoupon } from './couponApi';
