import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useLocation } from 'react-router';
import { billGstRate, cartLinesFromOrder, computeOrderTotals, currentOrderIdOf } from '../../lib/pricing';
import { findTable, isOccupied } from '../../lib/tables';
import type { BillOrder, Table } from '../../lib/types';
import { BillDocument } from '../../print/BillDocument';
import { useAppStore } from '../../store/appStore';
import { keptOrTold } from '../../sync/keptStore';
import {
  billedOf,
  billedOfCart,
  browserOrderFlowEnv,
  completeOrder,
  loadOrder,
  placeOrder,
  transferOrder,
  UNANSWERED_ORDER_TEXT,
  UNANSWERED_PAYMENT_TEXT,
} from '../../sync/orderFlow';
import { CartPanel } from './CartPanel';
import { MenuGrid } from './MenuGrid';
import { OccupiedTableDialog } from './OccupiedTableDialog';
import { ALL_CATEGORIES, cartLoadKey, searchItems } from './posLogic';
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
  const flow = useMemo(() => browserOrderFlowEnv(localOrdersPath), [localOrdersPath]);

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
  const totals = computeOrderTotals(cart, coupon.percent, billGstRate({ gstRate: coupon.orderGstRate }, restaurant));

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
    void loadOrder(flow, restaurantId, orderId, 'Failed to fetch order online, trying offline queue...').then((found) => {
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

  const pickTable = (table: Table) => {
    setSelectedTableId(table.id);
    setPickerOpen(false);
    if (isOccupied(table)) setOccupiedOpen(true);
  };

  const preview = async (kot: boolean) => {
    const table = selectedTable;
    const orderId = table ? currentOrderIdOf(table) : null;
    if (!selectedTableId || !table || !orderId) return;
    const found = await loadOrder(flow, restaurantId, orderId, 'Failed online preview, trying offline cache...');
    if (!found) {
      alert(kot ? 'Failed to preview KOT.' : 'Failed to preview bill.');
      return;
    }
    setBillOrder({ ...found.order, tableName: table.number, timestamp: now(), isDraft: true });
    setIsKot(kot);
    setDocumentOpen(true);
    setOccupiedOpen(false);
  };

  const place = async () => {
    if (!restaurantId || !user || busy) return;
    setBusy(true);
    try {
      const placed = await keptOrTold(() =>
        placeOrder(flow, {
          restaurantId,
          table: selectedTable ?? { id: selectedTableId, number: '' },
          tables,
          user,
          restaurant,
          cart,
          couponCode: coupon.appliedCode,
          couponPercent: coupon.percent,
          gstRate: coupon.orderGstRate,
        }),
      );
      if (!placed) return;
      if (placed.mode === 'failed') {
        // The cart and the coupon stay, so the person can mend what the service named.
        alert(placed.message ?? 'Failed to place order.');
        return;
      }
      if (placed.mode === 'refused') {
        // The cart goes back to the order as it stands.
        alert(placed.message);
        void reload({ onTablesShown: reloadCart });
        return;
      }
      setBillOrder(placed.bill);
      clearOrder();
      resetCoupon();
      if (placed.mode === 'online') void reload({ onTablesShown: reloadCart });
      else setTables(placed.tables);
      setIsKot(false);
      setDocumentOpen(true);
      if (placed.mode === 'offline') reloadCart();
      if (placed.mode === 'offline' && placed.unanswered) alert(UNANSWERED_ORDER_TEXT);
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
      const done = await keptOrTold(() =>
        completeOrder(flow, {
          restaurantId,
          orderId,
          tableId: selectedTableId,
          tableName: from === 'document' ? tableName : selectedTable?.number,
          tables,
          billOrder,
          billed: from === 'document' ? (billOrder ? billedOf(billOrder) : null) : billedOfCart(cart, totals.total),
        }),
      );
      if (!done) return;
      if (done.mode === 'failed') {
        alert(done.message ?? 'Failed to complete order.');
        return;
      }
      if (done.mode === 'refused') {
        // Nothing was recorded: show the order's bill as it stands now.
        alert(done.message);
        reloadCart();
        if (done.current) {
          setBillOrder(done.current);
          setIsKot(false);
          setDocumentOpen(true);
        }
        return;
      }
      if (done.mode === 'offline') setTables(done.tables);
      finishCompletion();
      if (done.mode === 'online') void reload();
      setBillOrder(done.finalBill);
      setIsKot(false);
      setDocumentOpen(true);
      if (done.mode === 'offline' && done.unanswered) alert(UNANSWERED_PAYMENT_TEXT);
    } finally {
      setBusy(false);
    }
  };

  const transfer = async (target: Table) => {
    const orderId = selectedTable ? currentOrderIdOf(selectedTable) : null;
    if (!selectedTableId || !orderId) return;
    const moved = await transferOrder(flow, orderId, target);
    if (moved.outcome === 'offline') {
      alert('Table transfer requires online connection.');
      return;
    }
    if (moved.outcome === 'failed') {
      alert(moved.message ?? 'Failed to transfer table.');
      return;
    }
    setTransferOpen(false);
    setOccupiedOpen(false);
    setSelectedTableId(target.id);
    void reload();
    alert('Table transferred successfully!');
  };

  return (
    <div className="relative flex h-[calc(100vh-6rem)]">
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
