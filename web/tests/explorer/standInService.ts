// A stand-in back-office behind the real API client: answers per "METHOD path", refusals on
// demand, and a log of what was sent.
import { AxiosError, type AxiosResponse, type InternalAxiosRequestConfig } from 'axios';
import { api } from '../../api';

export type Handler = (params: Record<string, unknown>, body: unknown) => unknown;

export interface StandIn {
  routes: Map<string, Handler>;
  refusals: Map<string, number>;
  sent: { call: string; params: Record<string, unknown>; body: unknown }[];
  calls: (call: string) => number;
}

export function installStandIn(): StandIn {
  const standIn: StandIn = {
    routes: new Map(),
    refusals: new Map(),
    sent: [],
    calls: (call) => standIn.sent.filter((s) => s.call === call).length,
  };
  api.defaults.adapter = async (config: InternalAxiosRequestConfig) => {
    const call = `${(config.method ?? 'get').toUpperCase()} ${config.url ?? ''}`;
    const params = (config.params ?? {}) as Record<string, unknown>;
    const body: unknown = typeof config.data === 'string' ? JSON.parse(config.data) : config.data;
    standIn.sent.push({ call, params, body });
    const response = (status: number, data: unknown): AxiosResponse => ({
      data: JSON.stringify(data ?? ''),
      status,
      statusText: '',
      headers: { 'content-type': 'application/json' },
      config,
    });
    const refusal = standIn.refusals.get(call);
    if (refusal) throw new AxiosError('refused', 'ERR_BAD_RESPONSE', config, {}, response(refusal, { message: 'no' }));
    const handler = standIn.routes.get(call);
    if (!handler) throw new AxiosError('no route', 'ERR_BAD_RESPONSE', config, {}, response(404, { message: call }));
    // A handler may answer later (a promise), to hold a call open while the screen moves on.
    return response(200, await handler(params, body));
  };
  return standIn;
}
