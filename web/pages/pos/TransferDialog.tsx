import type { Table } from '../../lib/types';

interface Props {
  candidates: readonly Table[];
  onPick: (table: Table) => void;
  onCancel: () => void;
}

export function TransferDialog({ candidates, onPick, onCancel }: Props) {
  return (
    <div className="fixed inset-0 z-50 flex bg-black/50 p-4 backdrop-blur-sm" role="dialog" aria-label="Transfer Table">
      <div className="m-auto w-full max-w-md rounded-3xl bg-white p-6 shadow-2xl">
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
      </div>
    </div>
  );
}
