import { api } from './client';
import type { LoginAnswer } from './records';

export const authApi = {
  login: (email: string, password: string) =>
    api.post<LoginAnswer>('/auth/login', { email, password }),
};
