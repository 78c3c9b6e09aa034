// The menu screen's rules that need no screen: search, selection, the records it makes
// offline and how its changes edit the stored lists.
import type { Category, MenuItem } from '../../lib/types';

export const ALL_CATEGORIES = 'All';
export const DEFAULT_ITEM_IMAGE = '🍕';

export interface ItemForm {
  name: string;
  price: number;
  categoryId: string;
  image: string;
  isAvailable: boolean;
}

export const EMPTY_ITEM_FORM: ItemForm = { name: '', price: 0, categoryId: '', image: DEFAULT_ITEM_IMAGE, isAvailable: true };

/** The search is not trimmed; an empty one keeps every item. */
export function searchItems(items: readonly MenuItem[], search: string): MenuItem[] {
  const needle = search.toLowerCase();
  return items.filter((item) => String(item.name ?? '').toLowerCase().includes(needle));
}

export function toggleSelected(selection: readonly string[], id: string): string[] {
  return selection.includes(id) ? selection.filter((s) => s !== id) : [...selection, id];
}

/** The header box compares counts, not ids. */
export function allVisibleSelected(selection: readonly string[], visible: readonly MenuItem[]): boolean {
  return visible.length > 0 && selection.length === visible.length;
}

export function toggleAllVisible(selection: readonly string[], visible: readonly MenuItem[]): string[] {
  return allVisibleSelected(selection, visible) ? [] : visible.map((item) => item.id);
}

export function formFromItem(item: MenuItem): ItemForm {
  return {
    name: item.name,
    price: Number(item.price),
    categoryId: item.categoryId ?? '',
    image: item.image ?? DEFAULT_ITEM_IMAGE,
    isAvailable: item.isAvailable ?? true,
  };
}

/** The loaded category with that id, or a stand-in named "Unknown". */
export function categoryRecord(categories: readonly Category[], id: string): MenuItem['category'] {
  return categories.find((category) => category.id === id) ?? { name: 'Unknown' };
}

/** The fields of an item record that the item form sets. */
function formFields(form: ItemForm, categories: readonly Category[]) {
  return {
    name: form.name,
    price: Number(form.price),
    categoryId: form.categoryId,
    category: categoryRecord(categories, form.categoryId),
    image: form.image,
    isAvailable: form.isAvailable,
  };
}

export function offlineMenuItem(
  id: string,
  form: ItemForm,
  categories: readonly Category[],
  restaurantId: string,
  now: string,
): MenuItem {
  return {
    id,
    ...formFields(form, categories),
    restaurantId,
    createdAt: now,
    updatedAt: now,
  };
}

export function offlineCategory(id: string, name: string, restaurantId: string, now: string): Category {
  return { id, name, restaurantId, createdAt: now, updatedAt: now };
}

/** The stored record gets the form's values; its other fields stay. */
export function withEditedItem(
  items: readonly MenuItem[],
  id: string,
  form: ItemForm,
  categories: readonly Category[],
): MenuItem[] {
  return items.map((item) =>
    item.id === id
      ? {
          ...item,
          ...formFields(form, categories),
        }
      : item,
  );
}

export function belongsTo(item: MenuItem, categoryId: string): boolean {
  return item.categoryId === categoryId || item.category?.id === categoryId;
}
