import axios, { AxiosError, AxiosHeaders } from 'axios';
import { API_BASE_URL } from '../lib/config';
import { getToken } from '../lib/authToken';
import { useAppStore } from '../store/appStore';
import { isServiceBody } from './answers';
import { reloadAtLogin } from './pageReload';

/** Percent-encodes every value; members left undefined or null are not sent. Keeps insertion order. */
export function encodeQuery(params: Record<string, unknown>): string {
  return Object.entries(params)
    .filter(([, v]) => v !== undefined && v !== null)
    .map(([k, v]) => `${encodeURIComponent(k)}=${encodeURIComponent(String(v))}`)
    .join('&');
}

/** An id placed in a path, encoded so it stays one path segment whatever it holds. */
export function seg(id: string | number): string {
  return encodeURIComponent(String(id));
}

// A service that takes the connection but never answers counts as no answer after this long.
export const REQUEST_TIMEOUT_MS = 20_000;
// A read the user started and waits for (an export's page, a report) may take far longer on a
// long history; running out of this patience says nothing of whether the service is there.
export const USER_READ_TIMEOUT_MS = 300_000;

export const api = axios.create({
  baseURL: API_BASE_URL,
  timeout: REQUEST_TIMEOUT_MS,
  paramsSerializer: { serialize: (params) => encodeQuery(params as Record<string, unknown>) },
});

export const LOGIN_PATH = '/auth/login';

api.interceptors.request.use((config) => {
  const token = getToken();
  // A sign-in never sends an older token along: its refusal must reach the form rather
  // than end a sign-in and reload the page (a token can outlive its stored user).
  if (token && config.url !== LOGIN_PATH) config.headers.set('Authorization', `Bearer ${token}`);
  if (config.userStarted) config.timeout = USER_READ_TIMEOUT_MS;
  return config;
});

/** Told of every call's outcome: whether the service answered at all. */
export interface ServiceAnswerObserver {
  answered: () => void;
  noAnswer: () => void;
}

let answerObserver: ServiceAnswerObserver | null = null;

export function observeServiceAnswers(observer: ServiceAnswerObserver): void {
  answerObserver = observer;
}

declare module 'axios' {
  interface AxiosRequestConfig {
    /** A refusal of this call (401, 403) must not end the sign-in: the offline replay's calls. */
    keepSignIn?: boolean;
    /**
     * A read the user started and watches: it is not cut at the reachability time-out, and
     * its own time-out does not turn the terminal offline (a failed connection still does).
     */
    userStarted?: boolean;
  }
}

function signOutAndReload(): void {
  useAppStore.getState().logout();
  reloadAtLogin();
}

api.interceptors.response.use((response) => {
  // A 2xx that is not JSON came from something in the way (a portal, a proxy), not the
  // service: the call and the terminal count as unanswered, as on a lost connection.
  if (!isServiceBody(response.data)) {
    answerObserver?.noAnswer();
    const config = response.config;
    if (config.headers instanceof AxiosHeaders) config.headers.delete('Authorization');
    return Promise.reject(new AxiosError('The answer was not the service\'s', AxiosError.ERR_BAD_RESPONSE, config, response.request));
  }
  answerObserver?.answered();
  return response;
}, (error: unknown) => {
  if (error instanceof AxiosError) {
    const timedOut = error.code === AxiosError.ECONNABORTED || error.code === AxiosError.ETIMEDOUT;
    if (error.response) answerObserver?.answered();
    else if (error.code !== AxiosError.ERR_CANCELED && !(timedOut && error.config?.userStarted)) answerObserver?.noAnswer();
    const headers = error.config?.headers;
    const carriedToken = headers instanceof AxiosHeaders && headers.has('Authorization');
    // The error may end up on the console; it must not carry the token with it.
    if (carriedToken) headers.delete('Authorization');
    const status = error.response?.status;
    // Only a signed-in request can end a sign-in: a refused login must reach its form.
    if (carriedToken && (status === 401 || status === 403) && !error.config?.keepSignIn) signOutAndReload();
  }
  return Promise.reject(error);
});

/** The HTTP status of a failed call, or undefined when the service never answered. */
export function apiErrorStatus(error: unknown): number | undefined {
  return error instanceof AxiosError ? error.response?.status : undefined;
}

/** The service's own `message` from a failed call's body, when it sent one. */
export function apiErrorMessage(error: unknown): string | undefined {
  if (!(error instanceof AxiosError)) return undefined;
  const data: unknown = error.response?.data;
  if (data && typeof data === 'object' && 'message' in data) {
    const m = (data as { message: unknown }).message;
    if (typeof m === 'string' && m !== '') return m;
  }
  return undefined;
}

/** A one-line account of a failure that is safe to log: status and the service's message only. */
export function describeApiError(error: unknown): string {
  if (!(error instanceof AxiosError)) return error instanceof Error ? error.message : 'unknown error';
  const status = apiErrorStatus(error);
  const message = apiErrorMessage(error);
  if (status === undefined) return 'no answer from the service';
  return message ? `status ${status}: ${message}` : `status ${status}`;
}
