import { Trash2 } from 'lucide-react';
import type { Coupon } from '../../lib/types';

interface Props {
  coupon: Coupon;
  onDelete: (coupon: Coupon) => void;
}

function localDate(iso: string | undefined): string {
  if (!iso) return '';
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? '' : date.toLocaleDateString();
}

// Drawn as a ticket: a primary strip along the left edge and a notch in each side.
export function CouponCard({ coupon, onDelete }: Props) {
  return (
    <div data-testid="coupon-card" className="card relative overflow-visible border-l-8 border-l-primary p-6">
      <span className="absolute top-1/2 -left-4 h-6 w-6 -translate-y-1/2 rounded-full bg-background" aria-hidden />
      <span className="absolute top-1/2 -right-3 h-6 w-6 -translate-y-1/2 rounded-full bg-background" aria-hidden />
      <div className="flex items-start justify-between gap-4">
        {/* A long code wraps inside the card; the delete button keeps its place beside it. */}
        <div className="min-w-0 flex-1">
          <span className="badge bg-primary-light text-primary">{coupon.discountPercentage}% OFF</span>
          <p className="mt-3 font-mono text-2xl font-black tracking-widest break-all uppercase">{coupon.code}</p>
        </div>
        <button
          type="button"
          title="Delete Coupon"
          aria-label="Delete Coupon"
          onClick={() => onDelete(coupon)}
          className="shrink-0 rounded-xl p-2 text-secondary hover:bg-primary-light hover:text-primary"
        >
          <Trash2 size={18} />
        </button>
      </div>
      <div className="mt-5 flex flex-wrap justify-between gap-x-3 border-t border-dashed border-border pt-3 text-xs text-secondary">
        <span>Status: Active</span>
        <span>Created: {localDate(coupon.createdAt)}</span>
      </div>
    </div>
  );
}
