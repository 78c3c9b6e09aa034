import { api } from './client';
import type { SystemSettings } from './records';

export const systemSettingsApi = {
  getSettings: () => api.get<SystemSettings>('/system-settings'),
  updateSettings: (settings: SystemSettings) => api.put('/system-settings', { settings }),
};
