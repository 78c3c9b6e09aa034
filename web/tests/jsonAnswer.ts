import type { AxiosResponse, InternalAxiosRequestConfig } from 'axios';

/** What a fake axios adapter hands back for a call: `data` as the JSON text a service sends. */
export function jsonAnswer(config: InternalAxiosRequestConfig, status: number, data: unknown): AxiosResponse {
  return { data: JSON.stringify(data), status, statusText: '', headers: { 'content-type': 'application/json' }, config };
}
