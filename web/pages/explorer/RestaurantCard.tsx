import { memo, type KeyboardEvent, type MouseEvent } from 'react';
import { ArrowRight, MapPin, Trash2 } from 'lucide-react';
import { initialOf } from '../../lib/initial';
import { figureSize } from '../../components/figureSize';
import { formatMoneyGrouped } from '../../lib/money';
import type { Restaurant } from '../../lib/types';
import type { BreakdownEntry } from './explorerLogic';

interface Props {
  restaurant: Restaurant;
  figures: BreakdownEntry | undefined;
  onOpen: (restaurant: Restaurant) => void;
  onDelete: (id: string) => void;
}

function RestaurantCard({ restaurant, figures, onOpen, onDelete }: Props) {
  function remove(e: MouseEvent) {
    // Deleting from the card must not also open it.
    e.stopPropagation();
    onDelete(restaurant.id);
  }
  function openByKey(e: KeyboardEvent) {
    if (e.target === e.currentTarget && (e.key === 'Enter' || e.key === ' ')) {
      e.preventDefault();
      onOpen(restaurant);
    }
  }
  return (
    <div
      role="button"
      tabIndex={0}
      aria-label={`Open ${restaurant.name}`}
      className="card card-hover group cursor-pointer p-6 [contain-intrinsic-size:auto_260px] [content-visibility:auto]"
      onClick={() => onOpen(restaurant)}
      onKeyDown={openByKey}
    >
      <div className="flex items-start justify-between">
        <div className="flex h-14 w-14 items-center justify-center rounded-2xl bg-primary-light text-xl font-black text-primary">
          {initialOf(restaurant.name)}
        </div>
        <button
          type="button"
          aria-label={`Delete ${restaurant.name}`}
          className="rounded-xl p-2 text-red-600 opacity-0 transition-opacity group-hover:opacity-100 hover:bg-red-50 focus:opacity-100"
          onClick={remove}
        >
          <Trash2 className="h-4 w-4" />
        </button>
      </div>
      <h3 className="mt-4 truncate text-lg text-accent">{restaurant.name}</h3>
      <div className="mt-1 flex items-center gap-1 text-sm text-secondary">
        <MapPin className="h-4 w-4 shrink-0" />
        <span className="truncate">{restaurant.address || 'Global HQ'}</span>
      </div>
      <div className="mt-4 grid grid-cols-2 gap-4 border-t border-border pt-4 [&>div]:min-w-0">
        <div>
          <div className="text-[10px] font-black tracking-widest text-secondary uppercase">Monthly Yield</div>
          <div className="@container">
            <div className="font-black whitespace-nowrap text-accent" style={figureSize(formatMoneyGrouped(figures?.totalRevenue), [1, 1, 1])}>
              {formatMoneyGrouped(figures?.totalRevenue)}
            </div>
          </div>
        </div>
        <div>
          <div className="text-[10px] font-black tracking-widest text-secondary uppercase">Orders</div>
          <div className="font-black text-accent">{figures?.orderCount ?? 0}</div>
        </div>
      </div>
      <div className="mt-4 flex items-center justify-between text-xs font-bold text-success">
        <span className="flex items-center gap-2">
          <span className="h-2 w-2 animate-pulse rounded-full bg-green-500" />
          Active Status
        </span>
        <ArrowRight className="h-4 w-4 text-secondary" />
      </div>
    </div>
  );
}

// 500 cards re-render on every keystroke of the search otherwise.
export default memo(RestaurantCard);
