import { act, cleanup, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { GlobalAnalytics } from '../../api/records';
import { axisName, barColour, byRevenue, monthCaption } from '../../pages/network/networkFigures';
import NetworkDashboardPage from '../../pages/network/NetworkDashboardPage';
import { installStandIn, type StandIn } from '../explorer/standInService';

let service: StandIn;
let errors: unknown[][];

beforeEach(() => {
  service = installStandIn();
  errors = [];
  vi.spyOn(console, 'error').mockImplementation((...args: unknown[]) => void errors.push(args));
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const entry = (id: string, totalRevenue: number) => ({ id, name: `Venue ${id}`, totalRevenue, orderCount: 1 });

async function show(answer: GlobalAnalytics | null) {
  if (answer) service.routes.set('GET /restaurants/analytics/global', () => answer);
  else service.refusals.set('GET /restaurants/analytics/global', 500);
  render(<NetworkDashboardPage />);
  await act(async () => {});
}

function figure(label: string) {
  return screen.getByText(label).nextSibling!.textContent;
}

function topList() {
  return within(screen.getByRole('region', { name: 'Top Performers' }))
    .getAllByRole('listitem')
    .map((li) => li.textContent);
}

describe('network dashboard', () => {
  it('sorts the breakdown by revenue, equal revenues in the service\'s order, and lists the top five', async () => {
    await show({
      overview: { totalRevenue: 1234.5, totalOrders: 0 },
      restaurantBreakdown: [entry('a', 10), entry('b', 70), entry('c', 30), entry('d', 30), entry('e', 50), entry('f', 0), entry('g', 60)],
    });
    expect(topList()).toEqual(['1Venue b₹70', '2Venue g₹60', '3Venue e₹50', '4Venue c₹30', '5Venue d₹30']);
    expect(figure('Active Outlets')).toBe('7');
    expect(figure('Total Global GMV')).toBe('₹1,234.5');
    expect(figure('Avg. Order Value')).toBe('₹1235');
    expect(figure('Total Transactions')).toBe('0');
  });

  it('bars alternate colours from the left', () => {
    const sorted = byRevenue([entry('x', 1), entry('y', 3), entry('z', 2)]);
    expect(sorted.map((e) => e.id)).toEqual(['y', 'z', 'x']);
    expect(sorted.map((_, i) => barColour(i))).toEqual(['#E23744', '#1C1C1C', '#E23744']);
  });

  it('a failed load draws the page without figures: the rupee sign alone, never NaN', async () => {
    await show(null);
    expect(figure('Total Global GMV')).toBe('₹');
    expect(figure('Avg. Order Value')).toBe('₹');
    expect(figure('Active Outlets')).toBe('');
    expect(figure('Total Transactions')).toBe('');
    expect(within(screen.getByRole('region', { name: 'Top Performers' })).queryAllByRole('listitem')).toEqual([]);
    // Captions the answer cannot back are gone; the chip names the month the figures cover.
    expect(document.body.textContent).not.toMatch(/last month|pending onboarding|processing time|Target/);
    expect(screen.getByText(monthCaption(new Date()))).toBeTruthy();
    expect(errors.map((e) => e[0])).toEqual(['Failed to fetch Global Dashboard data']);
    expect(document.body.textContent).not.toContain('NaN');
  });
});

describe('network dashboard captions', () => {
  it('the chip names the current month, not a fixed one', () => {
    expect(monthCaption(new Date(2026, 11, 16), 'en-GB')).toBe('December 2026');
    expect(monthCaption(new Date(2027, 0, 1), 'en-GB')).toBe('January 2027');
  });

  it.each([
    ['Plovani Demo Bistro', 3, 'Plovani Demo Bistro'],
    ['Plovani Demo Bistro', 12, 'Plovani Demo …'],
    ['🍕 Pizza Palace of the Old Town', 12, '🍕 Pizza Palac…'],
  ])('the axis label of %s among %i bars reads %s', (name, bars, label) => {
    expect(axisName(name, bars)).toBe(label);
  });
});
