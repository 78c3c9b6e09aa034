import { Plus } from 'lucide-react';
import { useMemo, useRef, useState } from 'react';
import { useNavigate } from 'react-router';
import { describeApiError, serviceReason, tableApi } from '../../api';
import { isOnline } from '../../sync/connection';
import { isNoAnswer } from '../../sync/failure';
import { keptOrTold } from '../../sync/keptStore';
import { COPY_PREFIX } from '../../sync/localCopies';
import { currentOrderIdOf } from '../../lib/pricing';
import { isEmptyTable, offlineTable, transferCandidates } from '../../lib/tables';
import type { BillOrder, Table } from '../../lib/types';
import { BillDocument } from '../../print/BillDocument';
import { useAppStore } from '../../store/appStore';
import { browserQueueEnv, idPayload, keepOfflineChange, tablePayload, type OfflineChange } from '../../sync/offlineQueue';
import { billedOf, browserOrderFlowEnv, completeOrder, loadOrder, transferOrder, UNANSWERED_PAYMENT_TEXT } from '../../sync/orderFlow';
import { FloorOccupiedDialog } from './FloorOccupiedDialog';
import { FloorTransferDialog } from './FloorTransferDialog';
import { NewTableDialog } from './NewTableDialog';
import { TableCard } from './TableCard';
import { useFloorLists } from './useFloorLists';

const DEFAULT_CAPACITY = '4';

export default function TablesPage() {
  const navigate = useNavigate();
  const user = useAppStore((s) => s.user);
  const localOrdersPath = useAppStore((s) => s.localOrdersPath);
  const restaurantId = user?.restaurantId ?? null;
  const flow = useMemo(() => browserOrderFlowEnv(localOrdersPath), [localOrdersPath]);
  const { tables, setTables, restaurant, loading, reloadTables } = useFloorLists(restaurantId, user);

  const [selected, setSelected] = useState<Table | null>(null);
  const [billOrder, setBillOrder] = useState<BillOrder | null>(null);
  const [isKot, setIsKot] = useState(false);
  const [label, setLabel] = useState('');
  const [labelError, setLabelError] = useState<string | null>(null);
  const [capacity, setCapacity] = useState(DEFAULT_CAPACITY);
  const [occupiedOpen, setOccupiedOpen] = useState(false);
  const [previewOpen, setPreviewOpen] = useState(false);
  const [newTableOpen, setNewTableOpen] = useState(false);
  const [transferOpen, setTransferOpen] = useState(false);
  // A second tap while a payment or a new table is on its way must not send it twice.
  const completing = useRef(false);
  const creating = useRef(false);

  const openTable = (table: Table) => {
    setSelected(table);
    if (isEmptyTable(table)) navigate('/pos', { state: { tableId: table.id } });
    else setOccupiedOpen(true);
  };

  const openPreview = async (kot: boolean) => {
    const orderId = selected ? currentOrderIdOf(selected) : null;
    if (!selected || !orderId) return;
    setIsKot(kot);
    const found = await loadOrder(flow, restaurantId, orderId, 'Failed online preview, trying offline cache...');
    if (!found) {
      alert('Failed to load bill details.');
      return;
    }
    setBillOrder({ ...found.order, tableName: selected.number, timestamp: new Date().toISOString() });
    setOccupiedOpen(false);
    setPreviewOpen(true);
  };

  const completePayment = async () => {
    if (!restaurantId || !billOrder || !selected || completing.current) return;
    completing.current = true;
    try {
      const done = await keptOrTold(() =>
        completeOrder(flow, {
          restaurantId,
          orderId: billOrder.id,
          tableId: selected.id,
          tableName: selected.number,
          tables,
          billOrder,
          billed: billedOf(billOrder),
        }),
      );
      if (!done) return;
      if (done.mode === 'failed') {
        alert(done.message ?? 'Failed to finalize order');
        return;
      }
      if (done.mode === 'refused') {
        // Nothing was recorded: the preview now shows the order as it stands.
        alert(done.message);
        if (done.current) setBillOrder(done.current);
        void reloadTables();
        return;
      }
      setPreviewOpen(false);
      if (done.mode === 'online') {
        void reloadTables();
        alert('Order finalized successfully!');
      } else {
        setTables(done.tables);
        alert(done.unanswered ? UNANSWERED_PAYMENT_TEXT : 'Order finalized successfully (Offline Queue)!');
      }
    } finally {
      completing.current = false;
    }
  };

  const transfer = async (target: Table) => {
    const orderId = selected ? currentOrderIdOf(selected) : null;
    if (!orderId) return;
    const moved = await transferOrder(flow, orderId, target);
    if (moved.outcome === 'offline') {
      alert('Transfer Table is only available when online to prevent sync conflicts.');
      return;
    }
    if (moved.outcome === 'failed') {
      alert(moved.message ?? 'Failed to transfer table');
      return;
    }
    setTransferOpen(false);
    setOccupiedOpen(false);
    void reloadTables();
    alert('Table transferred successfully!');
  };

  const finishNewTable = () => {
    setNewTableOpen(false);
    setLabelError(null);
    setLabel('');
    setCapacity(DEFAULT_CAPACITY);
  };

  /** An offline change of the floor: queued with the tables copy in one step, then shown; false when not kept. */
  const keepTables = async (list: Table[], queue: (change: OfflineChange) => Promise<void>): Promise<boolean> => {
    const kept = await keptOrTold(() =>
      keepOfflineChange(browserQueueEnv(), async (change) => {
        await queue(change);
        change.copy(COPY_PREFIX.tables, restaurantId, list);
        return true;
      }),
    );
    if (kept) setTables(list);
    return kept === true;
  };

  const addTable = async () => {
    if (!restaurantId || creating.current) return;
    // A label of blanks only passes the form's own check but names no table.
    const number = label.trim();
    if (number === '') {
      setLabelError('Table label cannot be blank.');
      return;
    }
    setLabelError(null);
    const seats = Number(capacity);
    // The table's own id goes with it online too: a request whose answer was lost is the same table when sent again.
    const table = offlineTable(crypto.randomUUID(), number, seats, restaurantId, new Date());
    const addOffline = () =>
      keepTables([...tables, table], (change) => change.enqueue('CREATE_TABLE', tablePayload(table.id, table.number, seats, restaurantId)));
    creating.current = true;
    try {
      if (!isOnline()) {
        if (await addOffline()) finishNewTable();
        return;
      }
      try {
        await tableApi.create({ id: table.id, number, capacity: seats, restaurantId });
      } catch (error) {
        console.error('Failed to create table:', describeApiError(error));
        if (isNoAnswer(error)) {
          if (await addOffline()) finishNewTable();
        } else {
          alert(serviceReason(error) ?? 'Failed to create table');
        }
        return;
      }
      finishNewTable();
      void reloadTables();
    } finally {
      creating.current = false;
    }
  };

  const deleteTable = async (table: Table) => {
    if (!confirm('Are you sure you want to delete this table?')) return;
    const removeOffline = () =>
      keepTables(
        tables.filter((t) => t.id !== table.id),
        (change) => change.enqueue('DELETE_TABLE', idPayload(table.id)),
      );
    if (!isOnline()) {
      await removeOffline();
      return;
    }
    try {
      await tableApi.remove(table.id);
      void reloadTables();
    } catch (error) {
      console.error('Failed to delete table:', describeApiError(error));
      // Unanswered, it may have been made: queued, a repeat of a deletion changes nothing.
      if (isNoAnswer(error)) await removeOffline();
      else alert(serviceReason(error) ?? 'Failed to delete table');
    }
  };

  return (
    <div className="space-y-6 p-8">
      <div className="card flex flex-wrap items-center justify-between gap-4 p-6">
        <div>
          <h1 className="text-3xl">Floor Management</h1>
          <p className="text-secondary">Real-time table occupancy &amp; status</p>
        </div>
        <div className="flex items-center gap-6">
          <div className="flex items-center gap-4 text-sm font-semibold text-secondary">
            <span className="flex items-center gap-2">
              <span className="h-3 w-3 rounded-full border-2 border-border bg-white" /> Empty
            </span>
            <span className="flex items-center gap-2">
              <span className="h-3 w-3 rounded-full bg-red-500" /> Occupied
            </span>
          </div>
          <button type="button" className="btn btn-primary gap-2" onClick={() => setNewTableOpen(true)}>
            <Plus size={18} /> Add Table
          </button>
        </div>
      </div>

      {!loading && tables.length === 0 ? (
        <div className="card flex flex-col items-center gap-2 p-12 text-center">
          <h3 className="text-xl">No Tables Configured</h3>
          <p className="text-secondary">Add your first table to start taking orders</p>
        </div>
      ) : (
        <div className="grid grid-cols-2 gap-6 sm:grid-cols-3 lg:grid-cols-4 xl:grid-cols-6">
          {tables.map((table) => (
            <TableCard key={table.id} table={table} onOpen={openTable} onDelete={(t) => void deleteTable(t)} />
          ))}
        </div>
      )}

      {occupiedOpen && (
        <FloorOccupiedDialog
          table={selected ?? undefined}
          onAddMore={() => selected && navigate('/pos', { state: { tableId: selected.id } })}
          onPrintKot={() => void openPreview(true)}
          onPreviewBill={() => void openPreview(false)}
          onTransfer={() => {
            setOccupiedOpen(false);
            setTransferOpen(true);
          }}
          onCancel={() => setOccupiedOpen(false)}
        />
      )}

      {transferOpen && (
        <FloorTransferDialog
          candidates={transferCandidates(tables, selected?.id)}
          onPick={(table) => void transfer(table)}
          onClose={() => setTransferOpen(false)}
        />
      )}

      {newTableOpen && (
        <NewTableDialog
          label={label}
          error={labelError}
          capacity={capacity}
          onLabelChange={setLabel}
          onCapacityChange={setCapacity}
          onSubmit={() => void addTable()}
          onClose={() => setNewTableOpen(false)}
        />
      )}

      {previewOpen && billOrder && (
        <BillDocument
          variant="floor"
          order={billOrder}
          isKot={isKot}
          selectedTable={selected}
          restaurant={restaurant}
          user={user}
          onClose={() => setPreviewOpen(false)}
          onComplete={() => void completePayment()}
        />
      )}
    </div>
  );
}
