import { Search } from 'lucide-react';
import { cn } from '../../components/cn';
import type { Category, MenuItem } from '../../lib/types';
import { ALL_CATEGORIES, showPrice } from './posLogic';

interface Props {
  categories: readonly Category[];
  categoryFilter: string;
  onCategory: (filter: string) => void;
  search: string;
  onSearch: (text: string) => void;
  items: readonly MenuItem[];
  onAdd: (item: MenuItem) => void;
}

export function MenuGrid({ categories, categoryFilter, onCategory, search, onSearch, items, onAdd }: Props) {
  const chips = [{ id: ALL_CATEGORIES, name: 'All Items' }, ...categories];
  return (
    <>
      <div className="relative mt-4">
        <Search className="absolute top-1/2 left-4 -translate-y-1/2 text-gray-400" size={18} />
        <input
          className="input pl-11"
          placeholder="Search menu items..."
          value={search}
          onChange={(event) => onSearch(event.target.value)}
        />
      </div>
      <div className="mt-4 flex gap-2 overflow-x-auto pb-2">
        {chips.map((chip) => (
          <button
            key={chip.id}
            type="button"
            onClick={() => onCategory(chip.id)}
            className={cn(
              'min-h-11 shrink-0 rounded-full border-2 px-5 text-sm font-bold whitespace-nowrap',
              chip.id === categoryFilter
                ? 'border-primary bg-primary text-white'
                : 'border-border bg-white text-secondary hover:border-primary',
            )}
          >
            {chip.name}
          </button>
        ))}
      </div>
      {/* As many columns as fit: beside the sidebar and the cart a 1024 px window has room for two. */}
      {items.length === 0 ? (
        <p className="mt-16 text-center text-lg font-bold text-gray-400">Empty Menu</p>
      ) : (
        <div className="mt-4 grid grid-cols-[repeat(auto-fill,minmax(9.5rem,1fr))] gap-4 pb-6">
          {items.map((item) => (
            <button
              key={item.id}
              type="button"
              onClick={() => onAdd(item)}
              data-testid="menu-card"
              className="card card-hover flex min-h-32 flex-col p-4 text-left active:scale-95"
            >
              <span className="font-bold [overflow-wrap:anywhere]">{item.name}</span>
              <span className="font-semibold whitespace-nowrap text-primary">₹{showPrice(item.price)}</span>
              <span className="mt-auto pt-2 text-xs text-secondary uppercase">{item.category?.name || 'Item'}</span>
            </button>
          ))}
        </div>
      )}
    </>
  );
}
