// The menu screen's changes without a connection: the queue entry and the copies are kept in
// one step, whole or not at all (NotKeptError), before the screen goes on.
import type { ImportRow } from '../../lib/menuImportRows';
import type { Category, MenuItem } from '../../lib/types';
import { COPY_PREFIX, readLocalCopy } from '../../sync/localCopies';
import {
  browserQueueEnv,
  categoryPayload,
  idPayload,
  keepOfflineChange,
  menuItemPayload,
  menuItemUpdatePayload,
} from '../../sync/offlineQueue';
import { planOfflineImport } from './importPlan';
import { belongsTo, offlineCategory, offlineMenuItem, withEditedItem, type ItemForm } from './menuLogic';

const newId = () => crypto.randomUUID();
const nowText = () => new Date().toISOString();

const asList = <T,>(value: unknown): T[] | null => (Array.isArray(value) ? (value as T[]) : null);

export async function createItemOffline(form: ItemForm, categories: readonly Category[], restaurantId: string): Promise<MenuItem> {
  const item = offlineMenuItem(newId(), form, categories, restaurantId, nowText());
  await keepOfflineChange(browserQueueEnv(), async (change) => {
    await change.enqueue('CREATE_MENU_ITEM', menuItemPayload(item.id, { ...form, price: Number(form.price) }, restaurantId));
    change.updateCopy(COPY_PREFIX.menuItems, restaurantId, (items) => [item, ...(asList<MenuItem>(items) ?? [])]);
  });
  return item;
}

export async function updateItemOffline(id: string, form: ItemForm, categories: readonly Category[], restaurantId: string): Promise<void> {
  await keepOfflineChange(browserQueueEnv(), async (change) => {
    await change.enqueue('UPDATE_MENU_ITEM', menuItemUpdatePayload(id, { ...form, price: Number(form.price) }));
    change.updateCopy(COPY_PREFIX.menuItems, restaurantId, (items) => withEditedItem(asList<MenuItem>(items) ?? [], id, form, categories));
  });
}

export async function deleteItemOffline(id: string, restaurantId: string): Promise<void> {
  await keepOfflineChange(browserQueueEnv(), async (change) => {
    await change.enqueue('DELETE_MENU_ITEM', idPayload(id));
    if (asList(readLocalCopy(COPY_PREFIX.menuItems, restaurantId))) {
      change.updateCopy(COPY_PREFIX.menuItems, restaurantId, (items) => (asList<MenuItem>(items) ?? []).filter((item) => item.id !== id));
    }
  });
}

export async function createCategoryOffline(name: string, restaurantId: string): Promise<Category> {
  const category = offlineCategory(newId(), name, restaurantId, nowText());
  await keepOfflineChange(browserQueueEnv(), async (change) => {
    await change.enqueue('CREATE_CATEGORY', categoryPayload(category.id, name, restaurantId));
    change.updateCopy(COPY_PREFIX.categories, restaurantId, (list) => [...(asList<Category>(list) ?? []), category]);
  });
  return category;
}

/** The category and its items leave the copies; entries already queued for those items stay. */
export async function deleteCategoryOffline(id: string, restaurantId: string): Promise<void> {
  await keepOfflineChange(browserQueueEnv(), async (change) => {
    await change.enqueue('DELETE_CATEGORY', idPayload(id));
    if (asList(readLocalCopy(COPY_PREFIX.categories, restaurantId))) {
      change.updateCopy(COPY_PREFIX.categories, restaurantId, (list) => (asList<Category>(list) ?? []).filter((c) => c.id !== id));
    }
    if (asList(readLocalCopy(COPY_PREFIX.menuItems, restaurantId))) {
      change.updateCopy(COPY_PREFIX.menuItems, restaurantId, (items) => (asList<MenuItem>(items) ?? []).filter((item) => !belongsTo(item, id)));
    }
  });
}

/**
 * Every entry and both copies in one step: an import that cannot be kept whole is refused
 * whole (NotKeptError) and leaves the queue and the copies as they were.
 */
export async function importRowsOffline(rows: readonly ImportRow[], restaurantId: string): Promise<void> {
  await keepOfflineChange(browserQueueEnv(), async (change) => {
    const plan = planOfflineImport(
      rows,
      {
        categories: asList<Category>(readLocalCopy(COPY_PREFIX.categories, restaurantId)) ?? [],
        items: asList<MenuItem>(readLocalCopy(COPY_PREFIX.menuItems, restaurantId)) ?? [],
      },
      restaurantId,
      { newId, now: nowText },
    );
    await change.enqueueAll(plan.operations);
    change.copy(COPY_PREFIX.categories, restaurantId, plan.categories);
    change.copy(COPY_PREFIX.menuItems, restaurantId, plan.items);
  });
}
