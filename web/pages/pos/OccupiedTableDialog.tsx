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

export function OccupiedTableDialog({ table, onAddMore, onPrintKot, onPreviewBill, onTransfer, onCancel }: Props) {
  return (
    <ModalShell label="Occupied table" width="max-w-sm">
      <h3 className="text-center text-2xl">Table {table?.number}</h3>
      <p className="mt-1 text-center text-secondary">This table is currently occupied.</p>
      <div className="mt-6 flex flex-col gap-3">
        <button type="button" className="btn btn-primary min-h-12" onClick={onAddMore}>
          Add More Order
        </button>
        <button type="button" className="btn btn-accent min-h-12" onClick={onPrintKot}>
          Print KOT
        </button>
        <button type="button" className="btn btn-secondary min-h-12" onClick={onPreviewBill}>
          Get Bill / Preview
        </button>
        <button type="button" className="btn btn-secondary min-h-12" onClick={onTransfer}>
          Transfer Table
        </button>
        <button type="button" className="btn min-h-12 text-secondary hover:text-primary" onClick={onCancel}>
          Cancel / Go Back
        </button>
      </div>
    </ModalShell>
  );
}
