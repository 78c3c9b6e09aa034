import { Users } from 'lucide-react';
import type { Table } from '../../lib/types';
import { ModalShell, ModalHeader } from '../../components/ModalShell';

interface Props {
  candidates: readonly Table[];
  onPick: (table: Table) => void;
  onClose: () => void;
}

export function FloorTransferDialog({ candidates, onPick, onClose }: Props) {
  return (
    <ModalShell label="Transfer Table">
      <ModalHeader title="Transfer Table" subtitle="Select an empty table to move to" onClose={onClose} />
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
              className="flex min-w-0 flex-col items-center justify-center rounded-2xl border-2 border-border px-2 py-4 font-bold hover:border-blue-600 hover:text-blue-600 active:scale-95"
            >
              <span className="max-w-full text-center text-lg leading-tight [overflow-wrap:anywhere]">{table.number}</span>
              <span className="flex items-center gap-1 text-xs text-secondary">
                <Users size={12} /> {table.capacity}
              </span>
            </button>
          ))}
        </div>
      )}
    </ModalShell>
  );
}
