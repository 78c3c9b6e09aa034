import { Eye, EyeOff, ImageIcon, Pen, Trash2 } from 'lucide-react';
import { memo, useEffect, useState } from 'react';
import { cn } from '../../components/cn';
import { afterNextPaint } from '../../lib/afterPaint';
import { formatMoney } from '../../lib/money';
import type { MenuItem } from '../../lib/types';

interface RowActions {
  onToggle: (id: string) => void;
  onEdit: (item: MenuItem) => void;
  onDelete: (id: string) => void;
}

// Rows only draw again when their own item or tick changes, so ticking one of 2,000 is cheap.
const MenuRow = memo(function MenuRow({ item, selected, onToggle, onEdit, onDelete }: RowActions & { item: MenuItem; selected: boolean }) {
  return (
    <tr data-testid="menu-row" className={cn('group border-t border-border', selected && 'bg-primary-light/60')}>
      <td className="px-4 py-4 xl:px-6">
        <input type="checkbox" aria-label={`Select ${item.name}`} checked={selected} onChange={() => onToggle(item.id)} />
      </td>
      <td className="px-4 py-4 xl:px-6">
        <div className="font-bold [overflow-wrap:anywhere]">{item.name}</div>
        <div className="text-xs text-secondary">ID: {String(item.id).slice(0, 8)}</div>
      </td>
      <td className="px-4 py-4 text-secondary [overflow-wrap:anywhere] xl:px-6">{item.category?.name ?? ''}</td>
      <td className="px-4 py-4 font-bold whitespace-nowrap xl:px-6">{formatMoney(Number(item.price))}</td>
      <td className="px-4 py-4 xl:px-6">
        {item.isAvailable ? (
          <span className="inline-flex items-center gap-1 text-sm font-semibold text-success">
            <Eye className="h-4 w-4" />
            Available
          </span>
        ) : (
          <span className="inline-flex items-center gap-1 text-sm font-semibold text-secondary opacity-60">
            <EyeOff className="h-4 w-4" />
            Hidden
          </span>
        )}
      </td>
      <td className="px-4 py-4 xl:px-6 text-right">
        <div className="inline-flex gap-2 opacity-0 transition-opacity group-hover:opacity-100 focus-within:opacity-100">
          <button type="button" aria-label={`Edit ${item.name}`} className="rounded-lg p-2 text-secondary hover:bg-primary-light hover:text-primary" onClick={() => onEdit(item)}>
            <Pen className="h-4 w-4" />
          </button>
          <button type="button" aria-label={`Delete ${item.name}`} className="rounded-lg p-2 text-secondary hover:bg-primary-light hover:text-primary" onClick={() => onDelete(item.id)}>
            <Trash2 className="h-4 w-4" />
          </button>
        </div>
      </td>
    </tr>
  );
});

// A long menu is drawn a screenful first and the rest in slices after each paint, so the
// table shows at once instead of after every row has been laid out. A row is at least this
// high, so this many rows fill the window's height.
const ROW_MIN_PX = 64;
const MORE_ROWS = 400;

const screenfulOfRows = () => Math.ceil(window.innerHeight / ROW_MIN_PX);

function useGrowingCount(total: number): number {
  const [shown, setShown] = useState(screenfulOfRows);
  useEffect(() => {
    if (shown >= total) return;
    let cancelled = false;
    void afterNextPaint().then(() => {
      if (!cancelled) setShown((n) => n + MORE_ROWS);
    });
    return () => {
      cancelled = true;
    };
  }, [shown, total]);
  return Math.min(shown, total);
}

export function MenuTable(
  props: RowActions & {
    items: readonly MenuItem[];
    selection: readonly string[];
    allSelected: boolean;
    loading: boolean;
    onToggleAll: () => void;
  },
) {
  const selected = new Set(props.selection);
  const count = useGrowingCount(props.items.length);
  return (
    <div className="card">
      <table className="w-full table-fixed text-left">
        <thead className="bg-background text-xs font-black tracking-widest text-secondary uppercase">
          <tr>
            {/* Narrower fixed columns below xl, so the Item column keeps its room at 1024 px. */}
            <th className="w-12 px-4 py-4 xl:w-16 xl:px-6">
              <input type="checkbox" aria-label="Select all visible items" checked={props.allSelected} onChange={props.onToggleAll} />
            </th>
            <th className="px-4 py-4 xl:px-6">Item</th>
            <th className="w-28 px-4 py-4 xl:w-48 xl:px-6">Category</th>
            <th className="w-40 px-4 py-4 xl:w-44 xl:px-6">Price</th>
            <th className="w-32 px-4 py-4 xl:w-40 xl:px-6">Status</th>
            <th className="w-28 px-4 py-4 text-right xl:w-32 xl:px-6">Actions</th>
          </tr>
        </thead>
        <tbody>
          {props.items.slice(0, count).map((item) => (
            <MenuRow
              key={item.id}
              item={item}
              selected={selected.has(item.id)}
              onToggle={props.onToggle}
              onEdit={props.onEdit}
              onDelete={props.onDelete}
            />
          ))}
        </tbody>
      </table>
      {props.items.length === 0 && !props.loading && (
        <div className="flex flex-col items-center gap-3 py-16 text-secondary">
          <ImageIcon className="h-10 w-10" />
          <p>No items found. Create some to get started!</p>
        </div>
      )}
    </div>
  );
}
