import { api, LOGIN_PATH } from './client';
import type { LoginAnswer } from './records';

export const authApi = {
  login: (email: string, password: string) =>
    api.post<LoginAnswer>(LOGIN_PATH, { email, password }),
};
