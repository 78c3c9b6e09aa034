// The coupon screen's loads and refusals through the real API client over a stand-in service.
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { AxiosError, type InternalAxiosRequestConfig } from 'axios';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { api } from '../../api';
import type { Coupon } from '../../lib/types';
import CouponsPage from '../../pages/coupons/CouponsPage';
import { useAppStore } from '../../store/appStore';
import { jsonAnswer } from '../jsonAnswer';
import { recordAlerts } from '../recordAlerts';
import { drainTasks } from '../keptFixture';

const R = 'r-1';
const COPY_KEY = `pos_coupons_${R}`;
const coupon = (id: string, code: string): Coupon => ({ id, code, discountPercentage: 10, isActive: true, createdAt: '2026-03-01T10:00:00.000Z' });

let served: Coupon[];
let failing: Set<string>;
let sent: string[];
let alerts: string[];
let online: boolean;

beforeEach(() => {
  served = [coupon('c-1', 'WELCOME10')];
  failing = new Set();
  sent = [];
  online = true;
  api.defaults.adapter = async (config: InternalAxiosRequestConfig) => {
    const call = `${(config.method ?? 'get').toUpperCase()} ${config.url}`;
    sent.push(call);
    const response = (status: number, data: unknown) => jsonAnswer(config, status, data);
    if (failing.has(call)) throw new AxiosError('refused', 'ERR_BAD_RESPONSE', config, {}, response(500, {}));
    return response(200, call === 'GET /coupons' ? served : {});
  };
  vi.spyOn(navigator, 'onLine', 'get').mockImplementation(() => online);
  alerts = recordAlerts();
  vi.spyOn(window, 'confirm').mockReturnValue(true);
  vi.spyOn(console, 'error').mockImplementation(() => {});
  useAppStore.setState({
    user: { id: 'u-1', name: 'Asha', email: 'admin@x', role: 'ADMIN', restaurantId: R },
    currentOrder: [],
    localOrdersPath: null,
  });
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

async function renderCoupons() {
  render(
    <MemoryRouter>
      <CouponsPage />
    </MemoryRouter>,
  );
  await act(drainTasks);
}

const shownCodes = () => screen.queryAllByTestId('coupon-card').map((card) => card.querySelector('p.font-mono')?.textContent);

describe('loading', () => {
  it('a failed fetch without a copy shows the error panel', async () => {
    failing.add('GET /coupons');
    await renderCoupons();
    expect(screen.getByText('Error Loading Data')).toBeTruthy();
    expect(screen.getByText('Could not load coupons from server.')).toBeTruthy();
  });

  it('a failed fetch with a copy shows the copy and no panel', async () => {
    localStorage.setItem(COPY_KEY, JSON.stringify([coupon('c-9', 'KEPT5')]));
    failing.add('GET /coupons');
    await renderCoupons();
    expect(shownCodes()).toEqual(['KEPT5']);
    expect(screen.queryByText('Error Loading Data')).toBeNull();
  });

  it('offline with no copy never asks the service and offers Get Started', async () => {
    online = false;
    await renderCoupons();
    expect(sent).toEqual([]);
    expect(screen.getByText('No coupons found')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Get Started' })).toBeTruthy();
  });

  it('a successful fetch replaces the copy and the count keeps its plural', async () => {
    localStorage.setItem(COPY_KEY, JSON.stringify([coupon('c-9', 'OLD5')]));
    await renderCoupons();
    expect(shownCodes()).toEqual(['WELCOME10']);
    // Stored once the answer has been painted.
    await waitFor(() => expect(JSON.parse(localStorage.getItem(COPY_KEY)!)).toEqual(served));
    expect(screen.getByTestId('coupon-count').textContent).toBe('Showing 1 coupons');
  });
});

describe('deleting', () => {
  it('a refused deletion alerts and keeps the list and the copy', async () => {
    failing.add('DELETE /coupons/c-1');
    await renderCoupons();
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Delete Coupon' }));
      await drainTasks();
    });
    expect(alerts).toEqual(['Failed to delete coupon.']);
    expect(shownCodes()).toEqual(['WELCOME10']);
    // The answer's copy is stored after the paint.
    await waitFor(() => expect(JSON.parse(localStorage.getItem(COPY_KEY) ?? 'null')).toEqual(served));
  });
});
