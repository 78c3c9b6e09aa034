import type { Table } from '../../lib/types';
import { ModalShell } from '../../components/ModalShell';

interface Props {
  table: Table | undefined;
  onAddMore: () => void;
  onPrintKot: () => void;
  onPreviewBill: () => void;
  onTransfer: () => void;
  onCancel: () => void;
}

const big = 'btn min-h-14 w-full text-lg text-white';

export function FloorOccupiedDialog({ table, onAddMore, onPrintKot, onPreviewBill, onTransfer, onCancel }: Props) {
  return (
    <ModalShell label="Occupied table" width="max-w-sm">
      <h3 className="text-center text-2xl">Table {table?.number}</h3>
      <p className="mt-1 text-center text-secondary">This table is currently occupied.</p>
      <div className="mt-6 flex flex-col gap-3">
        <button type="button" className={`${big} bg-primary hover:bg-primary/90`} onClick={onAddMore}>
          Add More Order
        </button>
        <button type="button" className={`${big} bg-orange-500 hover:bg-orange-600`} onClick={onPrintKot}>
          Print KOT
        </button>
        <button type="button" className={`${big} bg-red-600 hover:bg-red-700`} onClick={onPreviewBill}>
          Get Bill / Preview
        </button>
        <button type="button" className={`${big} bg-blue-600 hover:bg-blue-700`} onClick={onTransfer}>
          Transfer Table
        </button>
        <button type="button" className="py-2 font-semibold text-secondary hover:text-primary" onClick={onCancel}>
          Cancel / Go Back
        </button>
      </div>
    </ModalShell>
  );
}
