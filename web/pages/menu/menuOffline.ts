// The menu screen's changes without a connection: the copies first, then the queue, which
// announces the change. Each runs without a wait.
import type { ImportRow } from '../../lib/menuImportRows';
import type { Category, MenuItem } from '../../lib/types';
import { COPY_PREFIX, readLocalCopy, writeLocalCopy } from '../../sync/localCopies';
import {
  categoryPayload,
  enqueueOperation,
  enqueueOperations,
  idPayload,
  menuItemPayload,
  menuItemUpdatePayload,
} from '../../sync/offlineQueue';
import { planOfflineImport } from './importPlan';
import { belongsTo, offlineCategory, offlineMenuItem, withEditedItem, type ItemForm } from './menuLogic';

const newId = () => crypto.randomUUID();
const nowText = () => new Date().toISOString();

const storedItems = (restaurantId: string) => readLocalCopy<MenuItem[]>(COPY_PREFIX.menuItems, restaurantId);
const storedCategories = (restaurantId: string) => readLocalCopy<Category[]>(COPY_PREFIX.categories, restaurantId);
const asList = <T,>(value: T[] | null): T[] | null => (Array.isArray(value) ? value : null);

export function createItemOffline(form: ItemForm, categories: readonly Category[], restaurantId: string): MenuItem {
  const item = offlineMenuItem(newId(), form, categories, restaurantId, nowText());
  writeLocalCopy(COPY_PREFIX.menuItems, restaurantId, [item, ...(asList(storedItems(restaurantId)) ?? [])]);
  enqueueOperation('CREATE_MENU_ITEM', menuItemPayload(item.id, { ...form, price: Number(form.price) }, restaurantId));
  return item;
}

export function updateItemOffline(id: string, form: ItemForm, categories: readonly Category[], restaurantId: string): void {
  const items = asList(storedItems(restaurantId)) ?? [];
  writeLocalCopy(COPY_PREFIX.menuItems, restaurantId, withEditedItem(items, id, form, categories));
  enqueueOperation('UPDATE_MENU_ITEM', menuItemUpdatePayload(id, { ...form, price: Number(form.price) }));
}

export function deleteItemOffline(id: string, restaurantId: string): void {
  const items = asList(storedItems(restaurantId));
  if (items) writeLocalCopy(COPY_PREFIX.menuItems, restaurantId, items.filter((item) => item.id !== id));
  enqueueOperation('DELETE_MENU_ITEM', idPayload(id));
}

export function createCategoryOffline(name: string, restaurantId: string): Category {
  const category = offlineCategory(newId(), name, restaurantId, nowText());
  writeLocalCopy(COPY_PREFIX.categories, restaurantId, [...(asList(storedCategories(restaurantId)) ?? []), category]);
  enqueueOperation('CREATE_CATEGORY', categoryPayload(category.id, name, restaurantId));
  return category;
}

/** The category and its items leave the copies; entries already queued for those items stay. */
export function deleteCategoryOffline(id: string, restaurantId: string): void {
  const categories = asList(storedCategories(restaurantId));
  if (categories) writeLocalCopy(COPY_PREFIX.categories, restaurantId, categories.filter((c) => c.id !== id));
  const items = asList(storedItems(restaurantId));
  if (items) writeLocalCopy(COPY_PREFIX.menuItems, restaurantId, items.filter((item) => !belongsTo(item, id)));
  enqueueOperation('DELETE_CATEGORY', idPayload(id));
}

/** Both copies, then every entry in one write and one announcement. */
export function importRowsOffline(rows: readonly ImportRow[], restaurantId: string): void {
  const plan = planOfflineImport(
    rows,
    { categories: asList(storedCategories(restaurantId)) ?? [], items: asList(storedItems(restaurantId)) ?? [] },
    restaurantId,
    { newId, now: nowText },
  );
  writeLocalCopy(COPY_PREFIX.categories, restaurantId, plan.categories);
  writeLocalCopy(COPY_PREFIX.menuItems, restaurantId, plan.items);
  enqueueOperations(plan.operations);
}
