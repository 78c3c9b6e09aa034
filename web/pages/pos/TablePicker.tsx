import { X } from 'lucide-react';
import { cn } from '../../components/cn';
import type { Table } from '../../lib/types';
import { isOccupied } from '../../lib/tables';

interface Props {
  tables: readonly Table[];
  onPick: (table: Table) => void;
  onClose: () => void;
}

export function TablePicker({ tables, onPick, onClose }: Props) {
  return (
    // Covers the order screen only: the header with its connection badge and sync buttons stays in reach.
    <div className="absolute inset-0 z-40 overflow-y-auto bg-background p-8" role="dialog" aria-label="Select a Table">
      <button
        type="button"
        title="Close"
        aria-label="Close"
        onClick={onClose}
        className="absolute top-6 right-6 flex h-12 w-12 items-center justify-center rounded-full border-2 border-border bg-white text-secondary hover:text-primary"
      >
        <X size={22} />
      </button>
      <div className="mx-auto max-w-5xl">
        <h2 className="text-3xl">Select a Table</h2>
        <p className="mt-1 text-secondary">Pick an empty table or manage an occupied one</p>
        <div className="mt-8 grid grid-cols-3 gap-4 md:grid-cols-5 lg:grid-cols-6">
          {tables.map((table) => {
            const occupied = isOccupied(table);
            return (
              <button
                key={table.id}
                type="button"
                onClick={() => onPick(table)}
                data-testid={`table-tile-${table.number}`}
                className={cn(
                  'flex aspect-square flex-col items-center justify-center rounded-2xl border-2 font-bold transition active:scale-95',
                  occupied
                    ? 'border-red-600 bg-red-500 text-white'
                    : 'border-border bg-white text-accent hover:border-primary',
                )}
              >
                <span className="text-3xl">{table.number}</span>
                <span className="mt-1 text-xs tracking-widest uppercase">{occupied ? 'Occupied' : 'Empty'}</span>
              </button>
            );
          })}
        </div>
      </div>
    </div>
  );
}
