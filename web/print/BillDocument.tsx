import { Check, CreditCard } from 'lucide-react';
import { formatDiscount, formatMoney, twoDecimals } from '../lib/money';
import { billGstRate, readNumber, readOrderAmounts } from '../lib/pricing';
import type { BillOrder, OfflineOrderItem, Order, OrderItem, Restaurant, Table, User } from '../lib/types';

// Printed when the restaurant record has no address or telephone of its own.
export const SAMPLE_ADDRESS = '12 Marine Drive, Kochi, Kerala 682031';
export const SAMPLE_PHONE = '+91 484 000 0000';

type BillItem = Partial<OrderItem> & Partial<OfflineOrderItem>;

interface CommonProps {
  order: BillOrder;
  isKot: boolean;
  restaurant: Restaurant | null | undefined;
  user: User | null | undefined;
  onClose: () => void;
  onComplete: () => void;
}

export type BillDocumentProps =
  | (CommonProps & { variant: 'pos' })
  | (CommonProps & { variant: 'floor'; selectedTable: Table | null | undefined });

export function billNumberOf(order: BillOrder): string {
  if (order.billNumber !== undefined && order.billNumber !== null && order.billNumber !== '') {
    return String(order.billNumber);
  }
  return String(order.id ?? '').slice(0, 8).toUpperCase();
}

export function itemNameOf(item: BillItem): string {
  return item.menuItem?.name || item.menu_item?.name || item.name || 'Unknown Item';
}

export function unitPriceOf(item: BillItem): number {
  return readNumber(item.price);
}

function tableLabel(props: BillDocumentProps): string {
  const { order } = props;
  const first = props.variant === 'pos' ? order.tableName : props.selectedTable?.number;
  const table = 'table' in order ? order.table : undefined;
  return first || table?.number || 'N/A';
}

function statusLabel(props: BillDocumentProps): string {
  const { order, isKot } = props;
  if (props.variant === 'pos') {
    if (isKot) return 'KOT';
    return order.isFinalBill === true ? 'PAID / FINAL' : 'DRAFT / INVOICE';
  }
  if (isKot) return 'KITCHEN COPY';
  return order.status === 'COMPLETED' ? 'PAID / FINAL' : 'DRAFT';
}

// The order screen dates the document when it is drawn; the floor screen by the order's creation.
function documentDate(props: BillDocumentProps): Date {
  if (props.variant === 'pos') return new Date();
  const order = props.order as Order;
  const created = order.createdAt || order.created_at;
  const date = created ? new Date(created) : new Date();
  return Number.isNaN(date.getTime()) ? new Date() : date;
}

const timeForm: Intl.DateTimeFormatOptions = { hour: '2-digit', minute: '2-digit', second: '2-digit' };

function Row({ left, right }: { left: React.ReactNode; right: React.ReactNode }) {
  return (
    <div className="flex justify-between gap-2">
      <span>{left}</span>
      <span className="text-right">{right}</span>
    </div>
  );
}

function Buttons(props: BillDocumentProps) {
  const { order, isKot, onClose, onComplete, variant } = props;
  const canComplete = variant === 'pos' ? !isKot && order.isDraft === true : !isKot && order.status !== 'COMPLETED';
  const leftLabel =
    variant === 'pos'
      ? order.isDraft === true || isKot
        ? 'Go Back'
        : 'Close'
      : order.status === 'COMPLETED'
        ? 'Close'
        : 'Go Back';
  const printLabel = variant === 'pos' && isKot ? 'Print KOT' : 'Print Bill';
  return (
    <div className="mt-4 flex flex-col gap-2 font-sans print:hidden">
      {canComplete && (
        <button
          type="button"
          onClick={onComplete}
          className="flex min-h-12 w-full items-center justify-center gap-2 rounded-lg bg-green-600 px-4 py-3 font-semibold text-white hover:bg-green-700"
        >
          {variant === 'pos' ? <Check size={18} /> : <CreditCard size={18} />}
          Complete Order &amp; Finalize
        </button>
      )}
      <div className="flex gap-2">
        <button
          type="button"
          onClick={onClose}
          className="min-h-12 flex-1 rounded-lg border border-gray-300 bg-white px-4 py-3 font-semibold text-gray-700 hover:bg-gray-50"
        >
          {leftLabel}
        </button>
        <button
          type="button"
          onClick={() => window.print()}
          className="min-h-12 flex-1 rounded-lg bg-gray-900 px-4 py-3 font-semibold text-white hover:bg-black"
        >
          {printLabel}
        </button>
      </div>
    </div>
  );
}

/** The receipt overlay: draft bill, final bill or kitchen ticket, for the order or floor screen. */
export function BillDocument(props: BillDocumentProps) {
  const { order, isKot, restaurant, user, variant } = props;
  const pos = variant === 'pos';
  const amounts = readOrderAmounts(order, variant);
  // The rate the order was taxed at; the restaurant's current one only for an order without.
  const halfRate = billGstRate(order, restaurant) / 2;
  const halfTax = amounts.tax / 2;
  const items = Array.isArray(order.items) ? (order.items as BillItem[]) : null;
  const date = documentDate(props);
  const drawnAt = new Date();
  const address = restaurant?.address || (pos ? SAMPLE_ADDRESS : '');
  const phone = restaurant?.phone || (pos ? SAMPLE_PHONE : '');
  const numberLabel = pos ? 'BILL NO: #' : `${isKot ? 'KOT NO' : 'BILL NO'}: #`;

  return (
    <div className="printable-bill-wrapper fixed inset-0 z-50 flex overflow-y-auto bg-black/60 p-4 backdrop-blur-sm">
        <div
          className="printable-bill m-auto w-full max-w-[350px] rounded-xl bg-white p-6 text-gray-900 shadow-2xl"
          data-testid="bill-document"
        >
          <header className="border-b border-dashed border-gray-400 pb-3 text-center">
            <h2 className="text-lg font-bold uppercase tracking-[0.3em]">
              {(restaurant?.name || 'PLOVANI').toUpperCase()}
            </h2>
            {address && <p className="text-xs">{address}</p>}
            <p className="text-xs">Tel: {phone}</p>
            {restaurant?.gst_number && <p className="text-xs">GSTIN: {restaurant.gst_number}</p>}
          </header>

          <section className="space-y-1 border-b border-dashed border-gray-400 py-3 font-mono text-xs">
            <Row
              left={
                <>
                  {numberLabel}
                  <b>{billNumberOf(order)}</b>
                </>
              }
              right={`CASHIER: ${user?.name || 'Staff'}`}
            />
            <Row
              left={`DATE: ${date.toLocaleDateString()}`}
              right={`TIME: ${date.toLocaleTimeString(undefined, timeForm)}`}
            />
            <Row
              left={
                <>
                  TABLE: <b>{tableLabel(props)}</b>
                </>
              }
              right={`STATUS: ${statusLabel(props)}`}
            />
          </section>

          <table className="w-full border-b border-dashed border-gray-400 font-mono text-xs">
            <thead>
              <tr className="border-b border-dashed border-gray-400">
                <th className="py-1 text-left">Item Description</th>
                <th className="py-1 text-center">Qty</th>
                {!isKot && <th className="py-1 text-right">Price</th>}
                {!isKot && <th className="py-1 text-right">Total</th>}
              </tr>
            </thead>
            <tbody>
              {items?.map((item, index) => {
                const unit = unitPriceOf(item);
                return (
                  <tr key={item.id ?? index}>
                    <td className="py-1 pr-1">{itemNameOf(item).toUpperCase()}</td>
                    <td className={`py-1 text-center ${pos ? '' : 'font-bold'}`}>{item.quantity}</td>
                    {!isKot && <td className="py-1 text-right">{twoDecimals(unit)}</td>}
                    {!isKot && <td className="py-1 text-right">{formatMoney(unit * readNumber(item.quantity))}</td>}
                  </tr>
                );
              })}
            </tbody>
          </table>

          {!isKot && (
            <section className="space-y-1 py-3 font-mono text-xs">
              <Row left="Subtotal" right={formatMoney(amounts.subtotal)} />
              {amounts.discount > 0 && (
                <Row left={`Discount (${order.couponCode || 'Promo'})`} right={formatDiscount(amounts.discount)} />
              )}
              <Row left={`CGST (${halfRate}%)`} right={formatMoney(halfTax)} />
              <Row left={`SGST (${halfRate}%)`} right={formatMoney(halfTax)} />
              <div className="mt-2 flex justify-between border-t border-dashed border-gray-400 pt-2 text-base font-bold">
                <span>NET AMOUNT</span>
                <span>{formatMoney(amounts.final)}</span>
              </div>
            </section>
          )}

          <footer className="pt-3 text-center print:hidden">
            {pos && <p className="text-sm italic">Thanks for visiting again!</p>}
            <Buttons {...props} />
          </footer>

          <footer className="hidden pt-3 text-center font-mono text-xs italic print:block">
            {pos ? (
              <>
                <p className="font-bold">Thanks for visiting again!</p>
                <p>
                  Bill Printed: {drawnAt.toLocaleDateString()} {drawnAt.toLocaleTimeString()}
                </p>
              </>
            ) : (
              <p className="font-bold">Thank you! Visit Again</p>
            )}
            <p className="text-[10px] text-gray-400">Powered by Plovani</p>
          </footer>
        </div>
    </div>
  );
}
