// The settings screen through the real API client over a stand-in service.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { AxiosError, type InternalAxiosRequestConfig } from 'axios';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { api } from '../../api';
import { STAFF_LOGIN_RULE } from '../../lib/staffLogin';
import SettingsPage from '../../pages/settings/SettingsPage';
import { useAppStore } from '../../store/appStore';
import { jsonAnswer } from '../jsonAnswer';
import { recordAlerts } from '../recordAlerts';

const R = 'r-1';

let readFails: boolean;
let sent: Array<{ call: string; body: unknown }>;
let alerts: string[];

beforeEach(() => {
  readFails = false;
  sent = [];
  api.defaults.adapter = async (config: InternalAxiosRequestConfig) => {
    const call = `${(config.method ?? 'get').toUpperCase()} ${config.url}`;
    const body: unknown = typeof config.data === 'string' ? JSON.parse(config.data) : config.data;
    sent.push({ call, body });
    const response = (status: number, data: unknown) => jsonAnswer(config, status, data);
    if (call === `GET /restaurants/${R}`) {
      if (readFails) throw new AxiosError('down', 'ERR_NETWORK', config);
      return response(200, { id: R, name: 'Plovani Demo Bistro', gst_number: 'G-1', gst_percentage: 18, address: 'A', phone: 'P' });
    }
    if (call === 'GET /users') return response(200, [{ id: 'u-1', name: 'Asha', email: 'admin@x', role: 'ADMIN' }]);
    return response(200, {});
  };
  alerts = recordAlerts();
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

async function renderSettings() {
  render(
    <MemoryRouter>
      <SettingsPage />
    </MemoryRouter>,
  );
  await act(async () => {});
}

const commit = () => screen.getByRole('button', { name: /Commit Changes/ });
const patches = () => sent.filter((s) => s.call.startsWith('PATCH'));

describe('restaurant billing form', () => {
  it('stays shut after a failed read, so blanks and the default rate are never sent', async () => {
    readFails = true;
    await renderSettings();
    const rate = screen.getByLabelText('Taxation Rate (%)') as HTMLInputElement;
    expect(rate.value).toBe('5');
    expect(rate.matches(':disabled')).toBe(true);
    expect(commit().matches(':disabled')).toBe(true);
    await act(async () => void fireEvent.submit(commit().closest('form')!));
    expect(patches()).toEqual([]);
    expect(alerts).toEqual([]);
  });

  it('sends the edited record once it has loaded', async () => {
    await renderSettings();
    const rate = screen.getByLabelText('Taxation Rate (%)') as HTMLInputElement;
    expect(rate.matches(':disabled')).toBe(false);
    fireEvent.change(rate, { target: { value: '12.5' } });
    await act(async () => void fireEvent.click(commit()));
    expect(patches()).toEqual([
      {
        call: `PATCH /restaurants/${R}/settings`,
        body: {
          name: 'Plovani Demo Bistro',
          gstNumber: 'G-1',
          gstPercentage: '12.5',
          address: 'A',
          phone: 'P',
          gst_number: 'G-1',
          gst_percentage: '12.5',
        },
      },
    ]);
    expect(alerts).toEqual(['Restaurant settings updated successfully!']);
  });
});

describe('staff accounts', () => {
  it('previews the login from the loaded name and sends the prefix as typed; no Delete on the own row', async () => {
    await renderSettings();
    await act(async () => void fireEvent.click(screen.getByRole('tab', { name: 'Staff Management' })));
    expect(screen.queryByRole('button', { name: 'Delete' })).toBeNull();
    fireEvent.change(screen.getByLabelText('Name'), { target: { value: 'Ravi' } });
    fireEvent.change(screen.getByLabelText('Username / Email Prefix'), { target: { value: ' Ravi.K@home ' } });
    fireEvent.change(screen.getByLabelText('Password'), { target: { value: 'secret1' } });
    expect(screen.getByTestId('login-preview').textContent).toBe(
      'Generated Login Email: ravi.k.plovanidemobistro@plovani.staff',
    );
    await act(async () => void fireEvent.click(screen.getByRole('button', { name: 'Add Staff' })));
    expect(sent.find((s) => s.call === 'POST /users')?.body).toEqual({
      name: 'Ravi',
      email: ' Ravi.K@home ',
      password: 'secret1',
      restaurantId: R,
      role: 'STAFF',
    });
    expect(alerts).toEqual(['Staff account created successfully!']);
  });

  it('a prefix no sign-in could use shows the rule instead of a login', async () => {
    await renderSettings();
    await act(async () => void fireEvent.click(screen.getByRole('tab', { name: 'Staff Management' })));
    fireEvent.change(screen.getByLabelText('Username / Email Prefix'), { target: { value: 'zoë' } });
    expect(screen.queryByTestId('login-preview')).toBeNull();
    expect(screen.getByTestId('login-problem').textContent).toBe(STAFF_LOGIN_RULE);
    fireEvent.change(screen.getByLabelText('Username / Email Prefix'), { target: { value: 'zoe' } });
    expect(screen.queryByTestId('login-problem')).toBeNull();
    expect(screen.getByTestId('login-preview').textContent).toBe('Generated Login Email: zoe.plovanidemobistro@plovani.staff');
  });
});
