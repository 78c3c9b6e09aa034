import { useCallback, useEffect, useState } from 'react';
import { expectAnswer, isRestaurant, restaurantApi } from '../../api';
import type { Restaurant, Table } from '../../lib/types';
import { COPY_PREFIX, copySource, loadWithLocalCopy } from '../../sync/localCopies';
import { fetchTables } from '../../sync/orderFlow';
import { floorTablesSource } from '../../sync/queuedFloor';
import { OFFLINE_ORDERS_SYNCED_EVENT } from '../../sync/syncRunner';

/** The floor's table list and the restaurant that heads its bills, through the local copies. */
export function useFloorLists(restaurantId: string | null | undefined, userKey: unknown) {
  const [tables, setTables] = useState<Table[]>([]);
  const [restaurant, setRestaurant] = useState<Restaurant | null>(null);
  // Set until a load has finished: it only keeps the empty-floor message away.
  const [loading, setLoading] = useState(true);

  const reloadTables = useCallback(async () => {
    if (!restaurantId) return;
    setLoading(true);
    const tablesSource = await floorTablesSource(restaurantId, () => fetchTables(restaurantId), setTables);
    await loadWithLocalCopy({
      restaurantId,
      variant: 'copy-else-fetch',
      failureText: 'Failed to fetch tables, attempting offline fallback...',
      sources: [tablesSource],
    });
    setLoading(false);
  }, [restaurantId]);

  useEffect(() => {
    void reloadTables();
    if (!restaurantId) return;
    void loadWithLocalCopy({
      restaurantId,
      variant: 'copy-first',
      failureText: 'Failed to fetch restaurant details:',
      sources: [copySource(COPY_PREFIX.restaurant, () => expectAnswer(restaurantApi.getById(restaurantId), isRestaurant, 'the restaurant'), setRestaurant)],
    });
  }, [reloadTables, restaurantId, userKey]);

  useEffect(() => {
    const onSynced = () => void reloadTables();
    window.addEventListener(OFFLINE_ORDERS_SYNCED_EVENT, onSynced);
    return () => window.removeEventListener(OFFLINE_ORDERS_SYNCED_EVENT, onSynced);
  }, [reloadTables]);

  return { tables, setTables, restaurant, loading, reloadTables };
}
