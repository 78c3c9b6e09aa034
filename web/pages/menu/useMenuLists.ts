import { useCallback, useEffect, useRef, useState } from 'react';
import { flushSync } from 'react-dom';
import { menuApi } from '../../api';
import type { Category, MenuItem } from '../../lib/types';
import { COPY_PREFIX, copySource, itemsInCategory, loadWithLocalCopy } from '../../sync/localCopies';

/**
 * The menu screen's categories and items (narrowed to the filter), loaded through the copies
 * of the user's restaurant. Of loads started in quick succession only the latest is shown, so
 * the list always belongs to the pill that is lit.
 */
export function useMenuLists(restaurantId: string | null | undefined, categoryFilter: string, userKey: unknown) {
  const [categories, setCategories] = useState<Category[]>([]);
  const [items, setItems] = useState<MenuItem[]>([]);
  const [loading, setLoading] = useState(true);
  const filterRef = useRef(categoryFilter);
  filterRef.current = categoryFilter;
  const latest = useRef(0);

  const loadMenu = useCallback(async () => {
    if (!restaurantId) return;
    const seq = ++latest.current;
    const filter = filterRef.current;
    const current = () => seq === latest.current;
    setLoading(true);
    // Copies read before the first fetch (offline) are handed over while the caller may still be
    // inside React's work, where they simply join its render.
    let handingOverNow = true;
    const show = (list: MenuItem[]) => {
      if (handingOverNow) setItems(list);
      else flushSync(() => setItems(list));
    };
    try {
      const load = loadWithLocalCopy({
        restaurantId,
        variant: 'copy-only',
        failureText: 'Failed to fetch menu data, attempting fallback...',
        sources: [
          copySource(COPY_PREFIX.categories, () => menuApi.getCategories(restaurantId), (data: Category[]) => {
            if (current()) setCategories(Array.isArray(data) ? data : []);
          }),
          // An answer is committed at once, so the next frame shows the rows and the copy of
          // the answer, stored after a paint, is not written before them.
          copySource(COPY_PREFIX.menuItems, () => menuApi.getItems(restaurantId), (data: MenuItem[]) => {
            if (current()) show(itemsInCategory(Array.isArray(data) ? data : [], filter));
          }),
        ],
      });
      handingOverNow = false;
      await load;
    } finally {
      if (current()) setLoading(false);
    }
  }, [restaurantId]);

  useEffect(() => {
    void loadMenu();
  }, [loadMenu, categoryFilter, userKey]);

  return { categories, items, loading, loadMenu };
}
