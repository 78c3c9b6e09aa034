import { AxiosError, type AxiosResponse, type InternalAxiosRequestConfig } from 'axios';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter, Route, Routes } from 'react-router';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { api } from '../../api/client';
import { clearToken, getToken } from '../../lib/authToken';
import { SUPPORT_NUMBER_PLACEHOLDER } from '../../lib/config';
import LoginPage from '../../pages/login/LoginPage';
import { useAppStore } from '../../store/appStore';
import { connection } from '../../sync/connection';

type Answer = { status: number; data?: unknown } | 'no answer';
let answers: Record<string, Answer> = {};
let sent: InternalAxiosRequestConfig[] = [];
let holdLogin: Promise<void> | null = null;

beforeEach(() => {
  sent = [];
  holdLogin = null;
  answers = { '/system-settings': { status: 200, data: { supportNumber: '+91 484 111 2222' } } };
  api.defaults.adapter = async (config) => {
    sent.push(config);
    if (config.url === '/auth/login' && holdLogin) await holdLogin;
    const answer = answers[config.url!] ?? { status: 404, data: { message: 'not found' } };
    if (answer === 'no answer') throw new AxiosError('Network Error', 'ERR_NETWORK', config);
    const response: AxiosResponse = { data: answer.data, status: answer.status, statusText: '', headers: {}, config };
    if (answer.status < 300) return response;
    throw new AxiosError('refused', 'ERR_BAD_REQUEST', config, {}, response);
  };
});

afterEach(() => {
  // A call without an answer leaves the terminal offline and checking the service; the next test starts afresh.
  connection.answered();
  cleanup();
  clearToken();
  useAppStore.setState({ user: null, currentOrder: [], localOrdersPath: null });
  vi.restoreAllMocks();
});

function renderLogin() {
  render(
    <MemoryRouter initialEntries={['/login']}>
      <Routes>
        <Route path="/login" element={<LoginPage />} />
        <Route path="/" element={<h1>Home route</h1>} />
        <Route path="/super-admin-dashboard" element={<h1>Network route</h1>} />
      </Routes>
    </MemoryRouter>,
  );
}

function submit(email: string, password: string) {
  fireEvent.change(screen.getByLabelText('Email Address'), { target: { value: email } });
  fireEvent.change(screen.getByLabelText('Password'), { target: { value: password } });
  fireEvent.click(screen.getByRole('button', { name: /Sign In/ }));
}

const ADMIN = { id: 'u1', name: 'Anu', email: 'admin@plovani.demo', role: 'ADMIN', restaurantId: 'r1' };
const SUPER = { id: 'u0', name: 'Sam', email: 'super@plovani.demo', role: 'SUPER_ADMIN', restaurantId: null };

describe('support number', () => {
  test('the service number is shown', async () => {
    renderLogin();
    expect(await screen.findByText('Call +91 484 111 2222')).toBeTruthy();
  });

  test.each<[string, Answer, boolean]>([
    ['an empty number', { status: 200, data: { supportNumber: '' } }, false],
    ['a failure', { status: 500, data: { message: 'db down' } }, true],
    ['no answer', 'no answer', true],
  ])('%s shows the built-in placeholder', async (_case, answer, logged) => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    answers['/system-settings'] = answer;
    renderLogin();
    await waitFor(() => expect(sent).toHaveLength(1));
    await new Promise((r) => setTimeout(r, 0));
    expect(screen.getByText(`Call ${SUPPORT_NUMBER_PLACEHOLDER}`)).toBeTruthy();
    expect(errors.mock.calls.some((c) => c[0] === 'Failed to load system settings')).toBe(logged);
  });
});

describe('sign-in', () => {
  test.each([
    ['access_token', { access_token: 'tok-a', user: ADMIN }, 'tok-a', 'Home route'],
    ['token when access_token is empty', { access_token: '', token: 'tok-b', user: ADMIN }, 'tok-b', 'Home route'],
    ['a super-administrator', { access_token: 'tok-c', user: SUPER }, 'tok-c', 'Network route'],
  ])('an answer with %s signs in and moves on', async (_case, data, token, landing) => {
    answers['/auth/login'] = { status: 200, data };
    renderLogin();
    submit('admin@plovani.demo', ' pass word ');
    // The token is sealed into the key store before the screen moves on; a loaded machine takes its time.
    expect(await screen.findByRole('heading', { name: landing }, { timeout: 10_000 })).toBeTruthy();
    expect(getToken()).toBe(token);
    expect(useAppStore.getState().user).toEqual(data.user);
    const login = sent.find((c) => c.url === '/auth/login')!;
    expect(JSON.parse(login.data as string)).toEqual({ email: 'admin@plovani.demo', password: ' pass word ' });
  });

  test.each<[string, Answer]>([
    ['a refusal', { status: 401, data: { message: 'Invalid credentials' } }],
    ['no answer', 'no answer'],
    ['an answer without a user', { status: 200, data: { access_token: 'tok' } }],
    ['an answer without a token', { status: 200, data: { user: ADMIN } }],
  ])('%s shows the error and leaves the user signed out', async (_case, answer) => {
    answers['/auth/login'] = answer;
    renderLogin();
    submit('admin@plovani.demo', 'wrong');
    expect(await screen.findByText('Invalid email or password')).toBeTruthy();
    expect(getToken()).toBeNull();
    expect(useAppStore.getState().user).toBeNull();
    expect((screen.getByRole('button', { name: /Sign In/ }) as HTMLButtonElement).disabled).toBe(false);
  });

  test('too many failed tries show the service\'s text with its wait', async () => {
    const message = 'Too many failed sign-ins; try again in 2 minutes.';
    answers['/auth/login'] = { status: 429, data: { message } };
    renderLogin();
    submit('admin@plovani.demo', 'wrong');
    expect(await screen.findByText(message)).toBeTruthy();
    expect(screen.queryByText('Invalid email or password')).toBeNull();
    expect(getToken()).toBeNull();
  });

  test('while sending, the button is disabled and the earlier error is gone', async () => {
    answers['/auth/login'] = { status: 401, data: {} };
    renderLogin();
    submit('admin@plovani.demo', 'wrong');
    await screen.findByText('Invalid email or password');
    let release!: () => void;
    holdLogin = new Promise((r) => (release = r));
    submit('admin@plovani.demo', 'wrong again');
    const busy = await screen.findByRole('button', { name: 'Signing in' });
    expect((busy as HTMLButtonElement).disabled).toBe(true);
    expect(screen.queryByText('Invalid email or password')).toBeNull();
    release();
    expect(await screen.findByText('Invalid email or password')).toBeTruthy();
  });
});
