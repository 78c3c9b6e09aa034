import type { User } from '../lib/types';
import { api, seg } from './client';

export interface NewUser {
  name: string;
  email: string;
  password: string;
  restaurantId: string | null | undefined;
  role: 'STAFF';
}

export const userApi = {
  findAll: (restaurantId: string | null | undefined) =>
    api.get<User[]>('/users', { params: { restaurantId } }),
  create: (user: NewUser) => api.post('/users', user),
  updatePassword: (id: string, password: string) =>
    api.patch(`/users/${seg(id)}/password`, { password }),
  remove: (id: string) => api.delete(`/users/${seg(id)}`),
};
