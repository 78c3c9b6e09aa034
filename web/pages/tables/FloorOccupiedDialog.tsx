import type { Table } from '../../lib/types';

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
    <div className="fixed inset-0 z-50 flex bg-black/50 p-4 backdrop-blur-sm" role="dialog" aria-label="Occupied table">
      <div className="m-auto w-full max-w-sm rounded-3xl bg-white p-6 shadow-2xl">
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
      </div>
    </div>
  );
}
