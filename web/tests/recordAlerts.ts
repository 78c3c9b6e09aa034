import { vi } from 'vitest';

/** Stands in for window.alert; the array fills with each alert's text, in order. */
export function recordAlerts(): string[] {
  const alerts: string[] = [];
  vi.spyOn(window, 'alert').mockImplementation((text) => void alerts.push(String(text)));
  return alerts;
}
