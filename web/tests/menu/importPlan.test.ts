import { describe, expect, it } from 'vitest';
import type { ImportRow } from '../../lib/menuImportRows';
import type { Category, MenuItem } from '../../lib/types';
import { planOfflineImport } from '../../pages/menu/importPlan';

const R = 'rest-1';
const row = (name: string, category: string, price = 10): ImportRow => ({
  name, price, category, image: '🍕', description: 'left behind', isAvailable: true,
});
function env() {
  let n = 0;
  return { newId: () => `id-${++n}`, now: () => '2026-01-02T03:04:05.000Z' };
}
const stored = (categories: Category[], items: MenuItem[] = []) => ({ categories, items });
const fields = (op: { payload: object }) => op.payload as { id: string; name: string; categoryId?: string };
const summary = (plan: ReturnType<typeof planOfflineImport>) =>
  plan.operations.map((op) => `${op.type}:${fields(op).name}:${fields(op).categoryId ?? fields(op).id}`);

describe('planOfflineImport', () => {
  it('matches stored categories case and blanks aside, and creates each new one once, before its first item', () => {
    const plan = planOfflineImport(
      [row('Margherita', 'pizza'), row('Fries', 'Snacks'), row('Farmhouse', 'PIZZA'), row('Chips', 'snacks '), row('Water', '')],
      stored([{ id: 'c-pizza', name: ' Pizza ' }]),
      R,
      env(),
    );
    expect(summary(plan)).toEqual([
      'CREATE_MENU_ITEM:Margherita:c-pizza',
      'CREATE_CATEGORY:Snacks:id-2',
      'CREATE_MENU_ITEM:Fries:id-2',
      'CREATE_MENU_ITEM:Farmhouse:c-pizza',
      'CREATE_MENU_ITEM:Chips:id-2',
      'CREATE_CATEGORY:General:id-6',
      'CREATE_MENU_ITEM:Water:id-6',
    ]);
    // The item keeps the row's spelling of the category it joined.
    expect(plan.items[0].category).toEqual({ id: 'c-pizza', name: 'pizza' });
    expect(plan.categories.map((c) => c.name)).toEqual([' Pizza ', 'Snacks', 'General']);
  });

  it('ten rows of one new category: one creation, then the ten items in file order', () => {
    const rows = Array.from({ length: 10 }, (_, i) => row(`Dish ${i}`, 'Specials'));
    const plan = planOfflineImport(rows, stored([]), R, env());
    expect(plan.operations.map((op) => op.type)).toEqual(['CREATE_CATEGORY', ...Array(10).fill('CREATE_MENU_ITEM')]);
    expect(plan.operations.slice(1).map((op) => fields(op).name)).toEqual(rows.map((r) => r.name));
  });

  it('of two stored categories with the same key the later one wins', () => {
    const plan = planOfflineImport([row('Tea', 'drinks')], stored([{ id: 'c-1', name: 'Drinks' }, { id: 'c-2', name: 'DRINKS' }]), R, env());
    expect(plan.operations).toEqual([
      {
        type: 'CREATE_MENU_ITEM',
        payload: { id: 'id-1', name: 'Tea', price: 10, categoryId: 'c-2', image: '🍕', isAvailable: true, restaurantId: R },
      },
    ]);
  });

  it('puts the new items first, keeps the stored ones, and leaves descriptions behind', () => {
    const old: MenuItem = { id: 'm-old', name: 'Old', price: 5, categoryId: 'c-1' };
    const plan = planOfflineImport([row('A', 'Drinks'), row('B', 'Drinks')], stored([{ id: 'c-1', name: 'Drinks' }], [old]), R, env());
    expect(plan.items.map((item) => item.name)).toEqual(['A', 'B', 'Old']);
    expect(plan.items[0]).toEqual({
      id: 'id-1', name: 'A', price: 10, categoryId: 'c-1', image: '🍕', isAvailable: true,
      category: { id: 'c-1', name: 'Drinks' }, restaurantId: R,
      createdAt: '2026-01-02T03:04:05.000Z', updatedAt: '2026-01-02T03:04:05.000Z',
    });
    expect(JSON.stringify(plan)).not.toContain('left behind');
  });
});
