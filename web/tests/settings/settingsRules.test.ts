import { describe, expect, it } from 'vitest';
import { orderLogFolder } from '../../lib/ordersFolder';
import { restaurantFormOf, restaurantSettingsBody } from '../../pages/settings/restaurantForm';
import { initialTab, visibleTabs } from '../../pages/settings/settingsTabs';

describe('tabs by role', () => {
  it.each([
    ['ADMIN', ['Restaurant', 'Staff Management', 'Account Security', 'Terminal Settings'], 'Restaurant'],
    ['STAFF', ['Terminal Settings'], 'Terminal Settings'],
    // Every role opens on the first tab it sees, never on a hidden one with no panel.
    ['SUPER_ADMIN', ['Account Security', 'Terminal Settings'], 'Account Security'],
    ['AUDITOR', ['Account Security', 'Terminal Settings'], 'Account Security'],
    [undefined, ['Account Security', 'Terminal Settings'], 'Account Security'],
  ])('%s sees %j and starts on %s', (role, tabs, start) => {
    expect(visibleTabs(role)).toEqual(tabs);
    expect(initialTab(role)).toBe(start);
  });
});

describe('restaurant form', () => {
  it.each([
    [{ gst_percentage: 18 }, '18'],
    [{ gst_percentage: '12.5' }, '12.5'],
    [{ gst_percentage: 0 }, '0'],
    [{ gstPercentage: 18 }, '5'],
    [{ gst_percentage: null }, '5'],
  ])('the rate of %j reads %s', (rate, text) => {
    expect(restaurantFormOf({ id: 'r', name: 'R', ...rate }).gstPercentage).toBe(text);
  });

  it('fills missing texts with empty ones', () => {
    expect(restaurantFormOf({ id: 'r', name: 'Bistro', gst_number: 'G1' })).toEqual({
      name: 'Bistro',
      gstNumber: 'G1',
      gstPercentage: '5',
      address: '',
      phone: '',
    });
  });

  it('sends both key forms as texts in a fixed order, an emptied rate as ""', () => {
    const body = restaurantSettingsBody({ name: 'B', gstNumber: 'G', gstPercentage: '', address: 'A', phone: 'P' });
    expect(Object.entries(body)).toEqual([
      ['name', 'B'],
      ['gstNumber', 'G'],
      ['gstPercentage', ''],
      ['address', 'A'],
      ['phone', 'P'],
      ['gst_number', 'G'],
      ['gst_percentage', ''],
    ]);
  });
});

describe('order log folder line', () => {
  it.each([
    ['/home/staff/Orders', '/home/staff/Orders/LocalOrders/'],
    ['/home/staff/Orders/', '/home/staff/Orders/LocalOrders/'],
    ['C:\\Users\\Staff\\Orders', 'C:\\Users\\Staff\\Orders\\LocalOrders\\'],
    ['D:\\', 'D:\\LocalOrders\\'],
    ['/', '/LocalOrders/'],
  ])('%s → %s', (folder, line) => {
    expect(orderLogFolder(folder)).toBe(line);
  });
});
