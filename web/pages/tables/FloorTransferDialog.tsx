import { Users, X } from 'lucide-react';
import type { Table } from '../../lib/types';

interface Props {
  candidates: readonly Table[];
  onPick: (table: Table) => void;
  onClose: () => void;
}

export function FloorTransferDialog({ candidates, onPick, onClose }: Props) {
  return (
    <div className="fixed inset-0 z-50 flex bg-black/50 p-4 backdrop-blur-sm" role="dialog" aria-label="Transfer Table">
      <div className="m-auto w-full max-w-md rounded-3xl bg-white p-6 shadow-2xl">
        <div className="flex items-start justify-between">
          <div>
            <h3 className="text-2xl">Transfer Table</h3>
            <p className="mt-1 text-secondary">Select an empty table to move to</p>
          </div>
          <button type="button" aria-label="Close" onClick={onClose} className="p-1 text-secondary hover:text-primary">
            <X size={22} />
          </button>
        </div>
        {candidates.length === 0 ? (
          <p className="my-8 text-center text-secondary">No empty tables available</p>
        ) : (
          <div className="mt-6 grid max-h-80 grid-cols-3 gap-3 overflow-y-auto">
            {candidates.map((table) => (
              <button
                key={table.id}
                type="button"
                onClick={() => onPick(table)}
                data-testid={`move-to-${table.number}`}
                className="flex flex-col items-center justify-center rounded-2xl border-2 border-border py-4 font-bold hover:border-blue-600 hover:text-blue-600 active:scale-95"
              >
                <span className="text-2xl">{table.number}</span>
                <span className="flex items-center gap-1 text-xs text-secondary">
                  <Users size={12} /> {table.capacity}
                </span>
              </button>
            ))}
          </div>
        )}
      </div>
    </div>
  );
}
