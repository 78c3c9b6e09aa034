import type { Category, MenuItem } from '../lib/types';
import { api, seg } from './client';

export interface NewCategory {
  id?: string;
  name: string;
  restaurantId: string | null | undefined;
}

export interface MenuItemFields {
  id?: string;
  name: string;
  price: number | string;
  categoryId: string;
  image: string;
  isAvailable: boolean;
}

export interface NewMenuItem extends MenuItemFields {
  restaurantId: string | null | undefined;
}

export interface ImportedMenuItem {
  name: string;
  price: number | string;
  category: string;
  image: string;
  description: string;
  isAvailable: boolean;
  /** The sheet row it came from, by which the service names it in a refusal. */
  row?: number;
}

export const menuApi = {
  getCategories: (restaurantId: string | null | undefined) =>
    api.get<Category[]>('/categories', { params: { restaurantId } }),
  createCategory: (category: NewCategory) => api.post<Category>('/categories', category),
  deleteCategory: (id: string) => api.delete(`/categories/${seg(id)}`),
  getItems: (restaurantId: string | null | undefined, categoryId?: string) =>
    api.get<MenuItem[]>('/menu-items', { params: { restaurantId, categoryId: categoryId || undefined } }),
  createItem: (item: NewMenuItem) => api.post<MenuItem>('/menu-items', item),
  updateItem: (id: string, item: MenuItemFields) => api.patch(`/menu-items/${seg(id)}`, item),
  deleteItem: (id: string) => api.delete(`/menu-items/${seg(id)}`),
  bulkDelete: (ids: string[]) => api.post('/menu-items/bulk-delete', { ids }),
  bulkCreate: (items: ImportedMenuItem[], restaurantId: string | null | undefined) =>
    api.post<{ count: number }>('/menu-items/bulk', { items, restaurantId }),
};
