// Records as the back-office service sends them (lowerCamelCase, with the snake_case
// forms some screens read as fallbacks).

export type Role = 'ADMIN' | 'STAFF' | 'SUPER_ADMIN';
export type OrderStatus = 'PENDING' | 'COMPLETED';
export type TableStatus = 'EMPTY' | 'OCCUPIED';

export interface User {
  id: string;
  name: string;
  email: string;
  role: Role;
  restaurantId?: string | null;
}

export interface Category {
  id: string;
  name: string;
  restaurantId?: string;
  createdAt?: string;
  updatedAt?: string;
}

export interface MenuItem {
  id: string;
  name: string;
  /** May arrive as a numeric text; always read through `Number`. */
  price: number | string;
  categoryId?: string;
  category?: { id?: string; name?: string } | null;
  image?: string;
  isAvailable?: boolean;
  restaurantId?: string;
  description?: string;
  createdAt?: string;
  updatedAt?: string;
}

export interface CartLine {
  id: string;
  name: string;
  price: number | string;
  quantity: number;
  /** A MenuItem's category object, or the category's name on a line rebuilt from an order. */
  category?: { id?: string; name?: string } | string | null;
  image?: string;
  categoryId?: string;
  isAvailable?: boolean;
  restaurantId?: string;
}

export interface OrderItem {
  id?: string;
  menuItemId: string;
  price: number | string;
  quantity: number;
  menuItem?: { name?: string; image?: string; category?: { name?: string } | null } | null;
  menuItemName?: string;
  /** Items built offline carry these instead of menuItem / menuItemName. */
  name?: string;
  menu_item?: { name?: string } | null;
}

export interface Order {
  id: string;
  billNumber?: number | string;
  restaurantId?: string;
  tableId?: string;
  table?: { number?: string } | null;
  tableName?: string;
  status?: OrderStatus;
  items?: OrderItem[];
  couponCode?: string | null;
  /** The rates the service computed the amounts with; null for an order stored before they were kept. */
  couponPercentage?: number | null;
  gstRate?: number | null;
  discountAmount?: number;
  totalAmount?: number;
  taxAmount?: number;
  finalAmount?: number;
  total_amount?: number;
  discount_amount?: number;
  tax_amount?: number;
  final_amount?: number;
  paymentMethod?: string | null;
  createdAt?: string;
  created_at?: string;
  updatedAt?: string;
  timestamp?: string;
  isDraft?: boolean;
  isFinalBill?: boolean;
}

export interface Table {
  id: string;
  number: string;
  capacity?: number;
  restaurantId?: string;
  status: TableStatus;
  currentOrderId?: string | null;
  current_order_id?: string | null;
  createdAt?: string;
  updatedAt?: string;
}

export interface Restaurant {
  id: string;
  name: string;
  address?: string;
  phone?: string;
  gst_number?: string;
  gstNumber?: string;
  gstPercentage?: number | string | null;
  gst_percentage?: number | string | null;
  users?: User[];
}

export interface Coupon {
  id: string;
  code: string;
  discountPercentage: number;
  restaurantId?: string;
  isActive?: boolean;
  createdAt?: string;
  updatedAt?: string;
}

export type SyncEntryType =
  | 'CREATE_ORDER'
  | 'COMPLETE_PAYMENT'
  | 'CREATE_TABLE'
  | 'DELETE_TABLE'
  | 'CREATE_CATEGORY'
  | 'DELETE_CATEGORY'
  | 'CREATE_MENU_ITEM'
  | 'UPDATE_MENU_ITEM'
  | 'DELETE_MENU_ITEM'
  | 'CREATE_COUPON'
  | 'DELETE_COUPON';

export interface SyncQueueEntry {
  id: string;
  type: SyncEntryType;
  payload: Record<string, unknown>;
  timestamp: string;
  /** The page's monotonic clock at the time the payload names (`placedAt`, `paidAt`), where it has one. */
  clock?: ClockReading;
}

/** A reading of a page's monotonic clock, meaningful only within the page that took it. */
export interface ClockReading {
  /** The page the reading was taken in. */
  page: string;
  /** Milliseconds on that page's monotonic clock. */
  ms: number;
  /** The wall-clock text the reading stands for. */
  at: string;
}

/** An order placed without a connection, kept under `offline_orders_queue` until its payment is synced. */
export interface OfflineOrderItem {
  id: string;
  menuItemId?: string;
  name: string;
  price: number | string;
  quantity: number;
  menu_item: { name: string };
  category?: string;
  image?: string;
}

export interface OfflineOrder {
  id: string;
  restaurantId: string | null | undefined;
  tableId: string;
  tableName: string;
  status: OrderStatus;
  items: OfflineOrderItem[];
  couponCode: string | null;
  /** The rates the amounts were computed with; a record of an older version has none. */
  couponPercentage?: number | null;
  gstRate?: number;
  discountAmount: number;
  totalAmount: number;
  taxAmount: number;
  finalAmount: number;
  billNumber: string;
  isDraft: boolean;
  createdAt: string;
  updatedAt: string;
  paymentMethod?: string;
  isFinalBill?: boolean;
  /** This terminal's offline edit of the order: names it at the service, so a re-send is exact. */
  editId?: string;
  /** The lines the service held when the edit began; absent when this terminal never read them. */
  baseItems?: BaseLine[];
}

/** A line as the service held it when an edit began; lines differ by item and unit price. */
export interface BaseLine {
  menuItemId: string;
  quantity: number;
  price?: number | string;
}

/** An Order or OfflineOrder, with the keys the screens add before showing or logging it. */
export type BillOrder = (Order | OfflineOrder) & {
  tableName?: string;
  timestamp?: string;
  isDraft?: boolean;
  isFinalBill?: boolean;
};
