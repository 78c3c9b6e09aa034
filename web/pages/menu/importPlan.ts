// What an import made without a connection adds: categories matched by name (case and
// surrounding blanks aside, by the service's own rule) or created, one item per row, and the
// queue entries in row order.
import { categoryKey, DEFAULT_CATEGORY, type ImportRow } from '../../lib/menuImportRows';
import type { Category, MenuItem } from '../../lib/types';
import { categoryPayload, menuItemPayload, type QueuedOperation } from '../../sync/offlineQueue';

export interface OfflineImportPlan {
  /** The stored categories followed by the new ones. */
  categories: Category[];
  /** The new items in file order followed by the stored ones. */
  items: MenuItem[];
  /** A category's creation stands before the first item that names it. */
  operations: QueuedOperation[];
}

export interface PlanEnv {
  newId: () => string;
  now: () => string;
}

export function planOfflineImport(
  rows: readonly ImportRow[],
  stored: { categories: readonly Category[]; items: readonly MenuItem[] },
  restaurantId: string,
  env: PlanEnv,
): OfflineImportPlan {
  const idByKey = new Map<string, string>();
  // Of two stored categories with the same key the later one wins.
  for (const category of stored.categories) idByKey.set(categoryKey(category.name ?? ''), category.id);

  const newCategories: Category[] = [];
  const newItems: MenuItem[] = [];
  const operations: QueuedOperation[] = [];
  for (const row of rows) {
    const categoryName = row.category || DEFAULT_CATEGORY;
    const key = categoryKey(categoryName);
    let categoryId = idByKey.get(key);
    if (categoryId === undefined) {
      const now = env.now();
      const category: Category = { id: env.newId(), name: categoryName, restaurantId, createdAt: now, updatedAt: now };
      categoryId = category.id;
      idByKey.set(key, categoryId);
      newCategories.push(category);
      operations.push({ type: 'CREATE_CATEGORY', payload: categoryPayload(category.id, categoryName, restaurantId) });
    }
    const now = env.now();
    const fields = { name: row.name, price: row.price, categoryId, image: row.image, isAvailable: row.isAvailable };
    const item: MenuItem = {
      id: env.newId(),
      ...fields,
      // The row's own spelling, also when it joined a category written differently.
      category: { id: categoryId, name: categoryName },
      restaurantId,
      createdAt: now,
      updatedAt: now,
    };
    newItems.push(item);
    operations.push({ type: 'CREATE_MENU_ITEM', payload: menuItemPayload(item.id, fields, restaurantId) });
  }
  return {
    categories: [...stored.categories, ...newCategories],
    items: [...newItems, ...stored.items],
    operations,
  };
}
