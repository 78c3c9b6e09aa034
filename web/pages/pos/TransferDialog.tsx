import type { Table } from '../../lib/types';
import { ModalShell } from '../../components/ModalShell';

interface Props {
  candidates: readonly Table[];
  onPick: (table: Table) => void;
  onCancel: () => void;
}

export function TransferDialog({ candidates, onPick, onCancel }: Props) {
  return (
    <ModalShell label="Transfer Table">
      <h3 className="text-2xl">Transfer Table</h3>
      <p className="mt-1 text-secondary">Select an empty table to transfer to</p>
      {candidates.length === 0 ? (
        <p className="my-8 text-center text-secondary">No empty tables available.</p>
      ) : (
        <div className="mt-6 grid max-h-80 grid-cols-4 gap-3 overflow-y-auto">
          {candidates.map((table) => (
            <button
              key={table.id}
              type="button"
              onClick={() => onPick(table)}
              data-testid={`transfer-tile-${table.number}`}
              className="flex aspect-square flex-col items-center justify-center rounded-2xl border-2 border-border font-bold hover:border-primary active:scale-95"
            >
              <span className="text-xl">{table.number}</span>
              <span className="text-[10px] tracking-widest text-secondary uppercase">Empty</span>
            </button>
          ))}
        </div>
      )}
      <button type="button" className="btn btn-secondary mt-6 min-h-12 w-full" onClick={onCancel}>
        Cancel
      </button>
    </ModalShell>
  );
}
