import type { Restaurant } from '../lib/types';
import { api, seg } from './client';
import type {
  DashboardFigures,
  DetailedAnalytics,
  ExplorerAnalytics,
  GlobalAnalytics,
  Timeframe,
} from './records';

export interface NewRestaurant {
  name: string;
  address: string;
  adminEmail: string;
  adminPassword: string;
  adminName: string;
}

export const restaurantApi = {
  findAll: () => api.get<Restaurant[]>('/restaurants'),
  getById: (id: string) => api.get<Restaurant>(`/restaurants/${seg(id)}`),
  create: (restaurant: NewRestaurant) => api.post('/restaurants', restaurant),
  getAnalytics: (id: string) => api.get<DashboardFigures>(`/restaurants/${seg(id)}/analytics`),
  getDetailedAnalytics: (id: string, timeframe: Timeframe) =>
    api.get<DetailedAnalytics>(`/restaurants/${seg(id)}/analytics/detailed`, { params: { timeframe }, userStarted: true }),
  getExplorerAnalytics: (id: string) => api.get<ExplorerAnalytics>(`/restaurants/${seg(id)}/explorer`),
  getGlobalAnalytics: () => api.get<GlobalAnalytics>('/restaurants/analytics/global'),
  updateSettings: (id: string, settings: Record<string, unknown>) =>
    api.patch(`/restaurants/${seg(id)}/settings`, settings),
  remove: (id: string) => api.delete(`/restaurants/${seg(id)}`),
  deleteMonthlyData: (id: string, month?: string) =>
    api.delete(`/restaurants/${seg(id)}/monthly-data`, { params: { month: month || undefined } }),
};
