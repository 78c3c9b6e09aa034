import { useCallback, useEffect, useRef, useState } from 'react';
import { useLocation } from 'react-router';
import { describeApiError, orderApi } from '../../api';
import { saveOrderLocally } from '../../lib/desktop';
import { loadOrderWithFallback } from '../../sync/localCopies';
import { cartLinesFromOrder, computeOrderTotals, currentOrderIdOf } from '../../lib/pricing';
import type { Order, Table } from '../../lib/types';
import { BillDocument, type BillOrder } from '../../print/BillDocument';
import { useAppStore } from '../../store/appStore';
import { CartPanel } from './CartPanel';
import { MenuGrid } from './MenuGrid';
import { OccupiedTableDialog } from './OccupiedTableDialog';
import { completeOrderOffline, placeOrderOffline } from './offlineActions';
import { ALL_CATEGORIES, buildOrderRequest, cartLoadKey, findTable, isOccupied, searchItems } from './posLogic';
import { TablePicker } from './TablePicker';
import { TransferDialog } from './TransferDialog';
import { useCoupon } from './useCoupon';
import { usePosLists } from './usePosLists';

const now = () => new Date().toISOString();

export default function PosPage() {
  const location = useLocation();
  const initialTableId = (location.state as { tableId?: string } | null)?.tableId ?? '';

  const user = useAppStore((s) => s.user);
  const cart = useAppStore((s) => s.currentOrder);
  const localOrdersPath = useAppStore((s) => s.localOrdersPath);
  const addToOrder = useAppStore((s) => s.addToOrder);
  const updateQuantity = useAppStore((s) => s.updateQuantity);
  const clearOrder = useAppStore((s) => s.clearOrder);
  const setOrder = useAppStore((s) => s.setOrder);
  const restaurantId = user?.restaurantId ?? null;

  const [selectedTableId, setSelectedTableId] = useState(initialTableId);
  const [pickerOpen, setPickerOpen] = useState(!initialTableId);
  const [categoryFilter, setCategoryFilter] = useState(ALL_CATEGORIES);
  const [search, setSearch] = useState('');
  const [billOrder, setBillOrder] = useState<BillOrder | null>(null);
  const [documentOpen, setDocumentOpen] = useState(false);
  const [isKot, setIsKot] = useState(false);
  const [occupiedOpen, setOccupiedOpen] = useState(false);
  const [transferOpen, setTransferOpen] = useState(false);
  // A placement or completion in flight: a second tap must not send it twice.
  const [busy, setBusy] = useState(false);
  const [cartReloads, setCartReloads] = useState(0);

  const { restaurant, categories, menuItems, tables, setTables, reload } = usePosLists(restaurantId, categoryFilter, user);
  const { coupon, type: typeCoupon, apply: applyCoupon, reset: resetCoupon, fromOrder: couponFromOrder } = useCoupon(restaurantId);

  const selectedTable = findTable(tables, selectedTableId);
  const occupied = isOccupied(selectedTable);
  const visibleItems = searchItems(menuItems, search);
  const totals = computeOrderTotals(cart, coupon.percent, restaurant);

  // The cart follows the selected table: a newer load wins, an older answer is set aside.
  const cartLoadSeq = useRef(0);
  const loadKey = cartLoadKey(selectedTableId, tables);
  useEffect(() => {
    const seq = ++cartLoadSeq.current;
    const table = findTable(tables, selectedTableId);
    const orderId = table && isOccupied(table) ? currentOrderIdOf(table) : null;
    if (!orderId) {
      clearOrder();
      resetCoupon();
      return;
    }
    void loadOrderWithFallback(orderId, orderApi.findOne, 'Failed to fetch order online, trying offline queue...').then((found) => {
      if (seq !== cartLoadSeq.current) return;
      if (found?.source === 'service') {
        if (!Array.isArray(found.order.items)) return;
        setOrder(cartLinesFromOrder(found.order, 'service'));
        couponFromOrder(found.order);
      } else if (found && Array.isArray(found.order.items)) {
        setOrder(cartLinesFromOrder(found.order, 'offline'));
        couponFromOrder(found.order);
      } else {
        clearOrder();
        resetCoupon();
      }
    });
    // Only the key (table id, presence, status, order id) and explicit requests rerun the loader.
  }, [loadKey, cartReloads]);

  const reloadCart = useCallback(() => setCartReloads((n) => n + 1), []);

  const logOrder = async (order: object) => {
    if (localOrdersPath) await saveOrderLocally(order, localOrdersPath);
  };

  const pickTable = (table: Table) => {
    setSelectedTableId(table.id);
    setPickerOpen(false);
    if (isOccupied(table)) setOccupiedOpen(true);
  };

  const preview = async (kot: boolean) => {
    const table = selectedTable;
    const orderId = table ? currentOrderIdOf(table) : null;
    if (!selectedTableId || !table || !orderId) return;
    const found = await loadOrderWithFallback(orderId, orderApi.findOne, 'Failed online preview, trying offline cache...');
    if (!found) {
      alert(kot ? 'Failed to preview KOT.' : 'Failed to preview bill.');
      return;
    }
    setBillOrder({ ...found.order, tableName: table.number, timestamp: now(), isDraft: true });
    setIsKot(kot);
    setDocumentOpen(true);
    setOccupiedOpen(false);
  };

  const placeOnline = async (rid: string) => {
    const request = buildOrderRequest(rid, selectedTableId, cart, coupon.appliedCode);
    let placed: Order;
    try {
      placed = (await orderApi.create(request)).data;
    } catch (error) {
      console.error('Failed to place order:', describeApiError(error));
      alert('Failed to place order.');
      return;
    }
    try {
      placed = (await orderApi.findOne(placed.id)).data;
    } catch (error) {
      // The service holds the order: show what it answered rather than invite a second placement.
      console.warn('Order placed; reading it back failed, showing the placement answer:', describeApiError(error));
    }
    const bill: BillOrder = { ...placed, tableName: selectedTable?.number, timestamp: now(), isDraft: true };
    setBillOrder(bill);
    await logOrder(bill);
    clearOrder();
    resetCoupon();
    void reload({ onTablesShown: reloadCart });
    setIsKot(false);
    setDocumentOpen(true);
  };

  const placeOffline = async (rid: string) => {
    if (!user) return;
    const { order, tables: next } = placeOrderOffline({
      table: selectedTable ?? { id: selectedTableId, number: '' },
      tables,
      user,
      restaurantId: rid,
      restaurant,
      cart,
      couponCode: coupon.appliedCode,
      couponPercent: coupon.percent,
    });
    setTables(next);
    setBillOrder(order);
    await logOrder(order);
    clearOrder();
    resetCoupon();
    setIsKot(false);
    setDocumentOpen(true);
    reloadCart();
  };

  const place = async () => {
    if (!restaurantId || busy) return;
    setBusy(true);
    try {
      await (navigator.onLine ? placeOnline(restaurantId) : placeOffline(restaurantId));
    } finally {
      setBusy(false);
    }
  };

  const finishCompletion = () => {
    clearOrder();
    resetCoupon();
    setSelectedTableId('');
    setPickerOpen(true);
  };

  const complete = async (from: 'cart' | 'document') => {
    if (!restaurantId || busy) return;
    const orderId = from === 'document' ? billOrder?.id : selectedTable ? currentOrderIdOf(selectedTable) : null;
    const tableName = from === 'document' ? billOrder?.tableName : selectedTable?.number;
    if (!orderId) {
      alert('No active order to complete!');
      return;
    }
    if (!confirm('Finalize this order and clear the table?')) return;
    setBusy(true);
    try {
      if (!navigator.onLine) {
        const { record, tables: next } = completeOrderOffline(orderId, selectedTableId, tables, restaurantId);
        const finalBill: BillOrder | null =
          billOrder && billOrder.id === orderId
            ? { ...billOrder, status: 'COMPLETED', isFinalBill: true, isDraft: false }
            : record
              ? { ...record, tableName: selectedTable?.number ?? record.tableName, timestamp: now() }
              : null;
        setTables(next);
        if (finalBill) await logOrder(finalBill);
        finishCompletion();
        if (finalBill) {
          setBillOrder(finalBill);
          setIsKot(false);
          setDocumentOpen(true);
        }
        return;
      }
      let answer: Order;
      try {
        answer = (await orderApi.completePayment(orderId)).data;
      } catch (error) {
        console.error('Failed to complete order:', describeApiError(error));
        alert('Failed to complete order.');
        return;
      }
      const finalBill: BillOrder = { ...answer, tableName, timestamp: now(), isFinalBill: true };
      setBillOrder(finalBill);
      await logOrder(finalBill);
      finishCompletion();
      void reload();
      setIsKot(false);
      setDocumentOpen(true);
    } finally {
      setBusy(false);
    }
  };

  const transfer = async (target: Table) => {
    const orderId = selectedTable ? currentOrderIdOf(selectedTable) : null;
    if (!selectedTableId || !orderId) return;
    if (!navigator.onLine) {
      alert('Table transfer requires online connection.');
      return;
    }
    try {
      await orderApi.transferTable(orderId, target.id);
    } catch (error) {
      console.error('Failed to transfer table:', describeApiError(error));
      alert('Failed to transfer table.');
      return;
    }
    setTransferOpen(false);
    setOccupiedOpen(false);
    setSelectedTableId(target.id);
    void reload();
    alert('Table transferred successfully!');
  };

  return (
    <div className="flex h-[calc(100vh-6rem)]">
      <section className="min-w-0 flex-1 overflow-y-auto p-6">
        <button
          type="button"
          onClick={() => setPickerOpen(true)}
          className={`btn min-h-12 border-2 border-border bg-white ${selectedTableId ? '' : 'animate-pulse border-primary text-primary'}`}
        >
          {selectedTableId ? `Table ${selectedTable?.number ?? ''} (Change)` : 'Select Table (Choose)'}
        </button>
        <MenuGrid
          categories={categories}
          categoryFilter={categoryFilter}
          onCategory={setCategoryFilter}
          search={search}
          onSearch={setSearch}
          items={visibleItems}
          onAdd={addToOrder}
        />
      </section>

      <CartPanel
        selectedTableId={selectedTableId}
        table={selectedTable}
        occupied={occupied}
        cart={cart}
        totals={totals}
        coupon={coupon}
        busy={busy}
        onClear={clearOrder}
        onQuantity={updateQuantity}
        onCouponInput={typeCoupon}
        onApplyCoupon={() => void applyCoupon()}
        onClearCoupon={resetCoupon}
        onPlace={() => void place()}
        onComplete={() => void complete('cart')}
      />

      {pickerOpen && <TablePicker tables={tables} onPick={pickTable} onClose={() => setPickerOpen(false)} />}

      {occupiedOpen && (
        <OccupiedTableDialog
          table={selectedTable}
          onAddMore={() => setOccupiedOpen(false)}
          onPrintKot={() => void preview(true)}
          onPreviewBill={() => void preview(false)}
          onTransfer={() => {
            setOccupiedOpen(false);
            setTransferOpen(true);
          }}
          onCancel={() => {
            setOccupiedOpen(false);
            setSelectedTableId('');
          }}
        />
      )}

      {transferOpen && (
        <TransferDialog
          candidates={tables.filter((table) => !isOccupied(table))}
          onPick={(table) => void transfer(table)}
          onCancel={() => setTransferOpen(false)}
        />
      )}

      {documentOpen && billOrder && (
        <BillDocument
          variant="pos"
          order={billOrder}
          isKot={isKot}
          restaurant={restaurant}
          user={user}
          onClose={() => setDocumentOpen(false)}
          onComplete={() => void complete('document')}
        />
      )}
    </div>
  );
}
