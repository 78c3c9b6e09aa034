import type { Table } from '../lib/types';
import { api, seg } from './client';

export interface NewTable {
  id?: string;
  number: string;
  capacity: number;
  restaurantId: string | null | undefined;
  status?: 'EMPTY';
}

export const tableApi = {
  findAll: (restaurantId: string | null | undefined) =>
    api.get<Table[]>('/tables', { params: { restaurantId } }),
  create: (table: NewTable) => api.post<Table>('/tables', table),
  update: (id: string, changes: Partial<Table>) => api.patch<Table>(`/tables/${seg(id)}`, changes),
  remove: (id: string) => api.delete(`/tables/${seg(id)}`),
};
