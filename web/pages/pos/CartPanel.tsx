import { Minus, Plus, Trash2 } from 'lucide-react';
import { formatDiscount, formatMoney } from '../../lib/money';
import { cartLineKey, type OrderTotals } from '../../lib/pricing';
import type { CartLine, Table } from '../../lib/types';
import type { CouponState } from './useCoupon';
import { showPrice } from './posLogic';

interface Props {
  selectedTableId: string;
  table: Table | undefined;
  occupied: boolean;
  cart: readonly CartLine[];
  totals: OrderTotals;
  coupon: CouponState;
  busy: boolean;
  onClear: () => void;
  onQuantity: (lineKey: string, change: number) => void;
  onCouponInput: (text: string) => void;
  onApplyCoupon: () => void;
  onClearCoupon: () => void;
  onPlace: () => void;
  onComplete: () => void;
}

function Line({ label, value, className }: { label: string; value: string; className?: string }) {
  return (
    <div className={`flex justify-between ${className ?? ''}`}>
      <span>{label}</span>
      <span>{value}</span>
    </div>
  );
}

export function CartPanel(props: Props) {
  const { selectedTableId, table, occupied, cart, totals, coupon, busy } = props;
  return (
    <aside className="flex w-[380px] shrink-0 flex-col border-l border-border bg-white">
      <div className="flex items-start justify-between border-b border-border p-5">
        <div>
          <h2 className="text-xl">Current Order</h2>
          {selectedTableId ? (
            <p className="text-sm text-secondary">
              Table #{table?.number}{' '}
              {occupied && <span className="animate-pulse font-bold text-red-600">(Adding to Order)</span>}
            </p>
          ) : (
            <p className="text-sm text-secondary">Select a table</p>
          )}
        </div>
        <button
          type="button"
          aria-label="Clear cart"
          onClick={props.onClear}
          className="flex h-11 w-11 items-center justify-center rounded-xl text-secondary hover:bg-primary-light hover:text-primary"
        >
          <Trash2 size={20} />
        </button>
      </div>

      <div className="flex-1 overflow-y-auto p-5">
        {cart.length === 0 ? (
          <div className="mt-12 text-center text-secondary">
            <p className="font-bold">No items added yet.</p>
            <p className="text-sm">Click on a menu item to start.</p>
          </div>
        ) : (
          <ul className="space-y-3">
            {cart.map((line) => (
              <li key={cartLineKey(line)} className="flex items-center gap-3" data-testid="cart-line">
                <div className="min-w-0 flex-1">
                  <p className="truncate font-bold">{line.name}</p>
                  <p className="text-sm text-secondary">₹{showPrice(line.price)}</p>
                </div>
                <button
                  type="button"
                  aria-label={`Less ${line.name}`}
                  onClick={() => props.onQuantity(cartLineKey(line), -1)}
                  className="flex h-11 w-11 items-center justify-center rounded-xl border-2 border-border hover:border-primary"
                >
                  <Minus size={16} />
                </button>
                <span className="w-6 text-center font-bold" data-testid="cart-quantity">
                  {line.quantity}
                </span>
                <button
                  type="button"
                  aria-label={`More ${line.name}`}
                  onClick={() => props.onQuantity(cartLineKey(line), 1)}
                  className="flex h-11 w-11 items-center justify-center rounded-xl border-2 border-border hover:border-primary"
                >
                  <Plus size={16} />
                </button>
              </li>
            ))}
          </ul>
        )}
      </div>

      <div className="space-y-3 border-t border-border p-5">
        {cart.length > 0 && (
          <div>
            {coupon.appliedCode ? (
              <div className="flex items-center justify-between rounded-xl border-2 border-green-600/30 bg-green-50 px-4 py-2">
                <div>
                  <p className="font-bold">{coupon.appliedCode}</p>
                  <p className="text-xs text-green-700">{coupon.percent}% Off applied</p>
                </div>
                <button type="button" className="min-h-11 px-3 font-bold text-primary" onClick={props.onClearCoupon}>
                  Clear
                </button>
              </div>
            ) : (
              <div className="flex gap-2">
                <input
                  className="input py-2 uppercase"
                  placeholder="ENTER COUPON CODE"
                  value={coupon.input}
                  onChange={(event) => props.onCouponInput(event.target.value)}
                />
                <button type="button" className="btn btn-accent min-h-11 px-4" onClick={props.onApplyCoupon}>
                  Apply
                </button>
              </div>
            )}
            {coupon.error && <p className="mt-1 text-sm text-red-600">{coupon.error}</p>}
            {coupon.success && <p className="mt-1 text-sm text-green-700">{coupon.success}</p>}
          </div>
        )}

        <div className="space-y-1 text-sm" data-testid="cart-totals">
          <Line label="Subtotal" value={formatMoney(totals.subtotal)} />
          {coupon.percent > 0 && (
            <Line
              label={`Coupon Discount (${coupon.percent}%)`}
              value={formatDiscount(totals.discount)}
              className="text-green-700"
            />
          )}
          <Line label={`GST (${totals.gstRate}%)`} value={formatMoney(totals.tax)} />
          <Line label="Total" value={formatMoney(totals.total)} className="pt-1 text-lg font-bold" />
        </div>

        <button
          type="button"
          className="btn btn-primary min-h-14 w-full"
          disabled={cart.length === 0 || !selectedTableId || busy}
          onClick={props.onPlace}
        >
          {occupied ? 'Update Order' : 'Place Order'}
        </button>
        {occupied && (
          <button type="button" className="btn btn-accent min-h-14 w-full" disabled={busy} onClick={props.onComplete}>
            Complete &amp; Print Bill
          </button>
        )}
      </div>
    </aside>
  );
}
