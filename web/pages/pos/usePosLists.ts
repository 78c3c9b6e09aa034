import { useCallback, useEffect, useRef, useState } from 'react';
import {
  couponApi,
  expectAnswer,
  isCategoryList,
  isCouponList,
  isMenuItemList,
  isRestaurant,
  menuApi,
  restaurantApi,
} from '../../api';
import type { Category, MenuItem, Restaurant, Table } from '../../lib/types';
import { COPY_PREFIX, copySource, itemsInCategory, loadWithLocalCopy } from '../../sync/localCopies';
import { fetchTables } from '../../sync/orderFlow';
import { floorTablesSource } from '../../sync/queuedFloor';
import { OFFLINE_ORDERS_SYNCED_EVENT } from '../../sync/syncRunner';

export interface ReloadOptions {
  /** Called once, right after this load has shown its table list. */
  onTablesShown?: () => void;
}

/**
 * The screen's lists, loaded through the local copies of the user's restaurant. A read answered
 * with anything but the list asked for fails like one with no answer: the copies are shown.
 */
export function usePosLists(restaurantId: string | null | undefined, categoryFilter: string, userKey: unknown) {
  const [restaurant, setRestaurant] = useState<Restaurant | null>(null);
  const [categories, setCategories] = useState<Category[]>([]);
  const [menuItems, setMenuItems] = useState<MenuItem[]>([]);
  const [tables, setTables] = useState<Table[]>([]);
  const filterRef = useRef(categoryFilter);
  filterRef.current = categoryFilter;

  const reload = useCallback(
    async (options: ReloadOptions = {}) => {
      if (!restaurantId) return;
      const filter = filterRef.current;
      let tablesShown = options.onTablesShown;
      const tablesSource = await floorTablesSource(
        restaurantId,
        () => fetchTables(restaurantId),
        (data) => {
          setTables(data);
          const callback = tablesShown;
          tablesShown = undefined;
          callback?.();
        },
      );
      await loadWithLocalCopy({
        restaurantId,
        variant: 'copy-only',
        failureText: 'Failed to fetch online POS data, loading cache...',
        sources: [
          copySource(COPY_PREFIX.restaurant, () => expectAnswer(restaurantApi.getById(restaurantId), isRestaurant, 'the restaurant'), setRestaurant),
          copySource(COPY_PREFIX.categories, () => expectAnswer(menuApi.getCategories(restaurantId), isCategoryList, 'the categories'), setCategories),
          copySource(COPY_PREFIX.menuItems, () => expectAnswer(menuApi.getItems(restaurantId), isMenuItemList, 'the menu'), (data: MenuItem[]) =>
            setMenuItems(itemsInCategory(data, filter)),
          ),
          tablesSource,
        ],
        storeOnly: {
          prefix: COPY_PREFIX.coupons,
          fetch: () => expectAnswer(couponApi.findAll(restaurantId), isCouponList, 'the coupons'),
          failureText: 'Failed to pre-cache coupons in POS:',
        },
      });
    },
    [restaurantId],
  );

  useEffect(() => {
    void reload();
  }, [reload, categoryFilter, userKey]);

  useEffect(() => {
    const onSynced = () => void reload();
    window.addEventListener(OFFLINE_ORDERS_SYNCED_EVENT, onSynced);
    return () => window.removeEventListener(OFFLINE_ORDERS_SYNCED_EVENT, onSynced);
  }, [reload]);

  return { restaurant, categories, menuItems, tables, setTables, reload };
}
