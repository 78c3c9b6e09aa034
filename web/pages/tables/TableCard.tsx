import { Trash2, Users } from 'lucide-react';
import { cn } from '../../components/cn';
import { isEmptyTable, isOccupied } from '../../lib/tables';
import type { Table } from '../../lib/types';

interface Props {
  table: Table;
  onOpen: (table: Table) => void;
  onDelete: (table: Table) => void;
}

/** Short labels in large type; longer ones smaller and wrapped, so they stay on their card. */
function labelSize(label: string): string {
  const length = Array.from(label).length;
  if (length <= 4) return 'text-5xl';
  if (length <= 8) return 'text-3xl';
  return 'text-xl';
}

export function TableCard({ table, onOpen, onDelete }: Props) {
  const label = String(table.number ?? '');
  const empty = isEmptyTable(table);
  const occupied = isOccupied(table);
  return (
    // The delete control sits beside the card, not inside it, so its tap is never the card's.
    <div className="group relative" data-testid={`floor-table-${table.number}`}>
      <button
        type="button"
        // The second tap of a double tap (say on "Add Table", whose dialog closed under it) is no new tap.
        onClick={(e) => e.detail < 2 && onOpen(table)}
        className={cn(
          'relative flex aspect-square w-full flex-col items-center justify-center overflow-hidden rounded-3xl border-2 p-3 font-bold shadow-sm transition active:scale-95',
          empty ? 'border-border bg-white text-accent hover:border-primary' : 'border-red-600 bg-red-500 text-white',
        )}
      >
        {occupied && (
          <span className="absolute top-4 left-4 h-3 w-3 animate-pulse rounded-full bg-white" data-testid="occupied-marker" />
        )}
        <span className={cn('max-w-full text-center leading-tight [overflow-wrap:anywhere]', labelSize(label))}>{label}</span>
        <span className={cn('mt-2 flex items-center gap-1 text-sm', empty ? 'text-secondary' : 'text-white/90')}>
          <Users size={16} /> {table.capacity}
        </span>
      </button>
      {!occupied && (
        <button
          type="button"
          title="Delete table"
          aria-label={`Delete table ${table.number}`}
          onClick={() => onDelete(table)}
          className="absolute -top-2 -right-2 hidden h-9 w-9 items-center justify-center rounded-full bg-accent text-white shadow-lg group-focus-within:flex group-hover:flex hover:bg-red-600"
        >
          <Trash2 size={16} />
        </button>
      )}
    </div>
  );
}
