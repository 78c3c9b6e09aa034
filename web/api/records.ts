// Answer records of the reporting and settings calls.
import type { User } from '../lib/types';

export interface LoginAnswer {
  user?: User | null;
  access_token?: string | null;
  token?: string | null;
}

export interface DashboardFigures {
  todayRevenue: number;
  todayOrders: number;
  totalTables: number;
  recentOrders: {
    id: string;
    tableNumber: string;
    time: string;
    totalAmount: number;
    status: string;
  }[];
}

export interface DetailedAnalytics {
  overview: {
    totalRevenue: number;
    totalOrders: number;
    newCustomers: number;
    avgOrderValue: number;
  };
  salesData: { name: string; total: number }[];
  categoryData: { name: string; value: number }[];
}

export interface GlobalAnalytics {
  overview: { totalRevenue: number; totalOrders: number };
  restaurantBreakdown: { id: string; name: string; totalRevenue: number; orderCount: number }[];
}

export interface ExplorerAnalytics {
  calendarData: { day: number | string; revenue: number; orders: number }[];
  yearlyData: { name: string; total: number }[];
  stats: { totalRevenue: number };
}

export interface SystemSettings {
  supportNumber?: string;
}

export type Timeframe = 'today' | '7days' | '30days' | 'month' | 'year';
