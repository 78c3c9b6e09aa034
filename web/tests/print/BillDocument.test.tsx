import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { BillDocument, SAMPLE_ADDRESS, SAMPLE_PHONE, type BillDocumentProps } from '../../print/BillDocument';
import type { BillOrder } from '../../lib/types';
import type { OfflineOrder, Order, Restaurant } from '../../lib/types';

afterEach(cleanup);

const restaurant: Restaurant = {
  id: 'r1',
  name: 'Plovani Demo Bistro',
  address: '1 Beach Road',
  phone: '+91 484 111 2222',
  gst_number: '32ABCDE1234F1Z5',
  gstPercentage: 5,
};

const serviceOrder: Order = {
  id: 'a1b2c3d4-0000-4000-8000-000000000001',
  billNumber: 1042,
  status: 'PENDING',
  table: { number: '4' },
  couponCode: 'WELCOME10',
  items: [
    { id: 'i1', menuItemId: 'm1', price: 100, quantity: 2, menuItem: { name: 'Paneer Tikka' } },
    { id: 'i2', menuItemId: 'm2', price: '50', quantity: 1, menuItemName: 'x', menuItem: { name: 'Butter Naan' } },
  ],
  totalAmount: 250,
  discountAmount: 25,
  taxAmount: 11.25,
  finalAmount: 236.25,
};

const offlineOrder: OfflineOrder = {
  id: '9d0e8f7a-1111-4111-8111-000000000002',
  restaurantId: 'r1',
  tableId: 't2',
  tableName: '2',
  status: 'PENDING',
  items: [{ id: 'x1', menuItemId: 'm3', name: 'masala chai', price: 40, quantity: 3, menu_item: { name: 'Masala Chai' } }],
  couponCode: null,
  discountAmount: 0,
  totalAmount: 120,
  taxAmount: 6,
  finalAmount: 126,
  billNumber: 'OFF-4821',
  isDraft: true,
  createdAt: '2026-03-01T10:00:00.000Z',
  updatedAt: '2026-03-01T10:00:00.000Z',
};

function renderBill(props: Partial<BillDocumentProps> & { order: BillOrder }) {
  const full = {
    variant: 'pos',
    isKot: false,
    restaurant,
    user: { id: 'u1', name: 'Asha', email: 'a@b.c', role: 'STAFF' },
    onClose: vi.fn(),
    onComplete: vi.fn(),
    ...props,
  } as BillDocumentProps;
  const view = render(<BillDocument {...full} />);
  return { ...view, props: full };
}

/** The text of the row holding `label`, left and right entries together. */
function rowOf(label: string): string {
  const cell = screen.getByText(label, { exact: false });
  return cell.closest('div')?.textContent ?? '';
}

function buttonLabels(): string[] {
  return screen.queryAllByRole('button').map((b) => b.textContent ?? '');
}

interface Case {
  name: string;
  props: Partial<BillDocumentProps> & { order: BillOrder };
  rows?: Record<string, string>;
  contains?: string[];
  absent?: string[];
  buttons?: string[];
}

const cases: Case[] = [
  {
    name: 'draft bill of a service order',
    props: { order: { ...serviceOrder, tableName: '4', isDraft: true } },
    rows: {
      'BILL NO: #': 'BILL NO: #1042CASHIER: Asha',
      'TABLE:': 'TABLE: 4STATUS: DRAFT / INVOICE',
      Subtotal: 'Subtotal₹250.00',
      'Discount (': 'Discount (WELCOME10)- ₹25.00',
      'CGST (': 'CGST (2.5%)₹5.63',
      'SGST (': 'SGST (2.5%)₹5.63',
      'NET AMOUNT': 'NET AMOUNT₹236.25',
    },
    contains: ['PLOVANI DEMO BISTRO', '1 Beach Road', 'Tel: +91 484 111 2222', 'GSTIN: 32ABCDE1234F1Z5', 'PANEER TIKKA', '100.00', '₹200.00', 'BUTTER NAAN', 'Thanks for visiting again!', 'Bill Printed: ', 'Powered by Plovani'],
    buttons: ['Complete Order & Finalize', 'Go Back', 'Print Bill'],
  },
  {
    name: 'offline order with its OFF- number and no discount',
    props: { order: offlineOrder },
    rows: { 'BILL NO: #': 'BILL NO: #OFF-4821CASHIER: Asha', 'TABLE:': 'TABLE: 2STATUS: DRAFT / INVOICE', 'NET AMOUNT': 'NET AMOUNT₹126.00' },
    contains: ['MASALA CHAI', '₹120.00'],
    absent: ['Discount'],
  },
  {
    name: 'no billNumber: first eight characters of the id, upper-cased',
    props: { order: { ...serviceOrder, billNumber: undefined, id: '3f2a9c1e-5b6d-4e7f-8a9b-0c1d2e3f4a5b' } },
    rows: { 'BILL NO: #': 'BILL NO: #3F2A9C1ECASHIER: Asha' },
  },
  {
    name: 'discount without a code, and the stored net amount even when it does not add up',
    props: { order: { ...serviceOrder, couponCode: null, finalAmount: 999 } },
    rows: { 'Discount (': 'Discount (Promo)- ₹25.00', 'NET AMOUNT': 'NET AMOUNT₹999.00' },
  },
  {
    name: 'rate 18 with a tax of 36',
    props: { order: { ...serviceOrder, taxAmount: 36 }, restaurant: { ...restaurant, gstPercentage: 18 } },
    rows: { 'CGST (': 'CGST (9%)₹18.00', 'SGST (': 'SGST (9%)₹18.00' },
  },
  {
    name: "an order taxed at 5 % after the restaurant's rate went to 18 %: the order's own rate",
    props: { order: { ...serviceOrder, gstRate: 5 }, restaurant: { ...restaurant, gstPercentage: 18 } },
    rows: { 'CGST (': 'CGST (2.5%)₹5.63', 'SGST (': 'SGST (2.5%)₹5.63' },
  },
  {
    name: "the floor screen's bill of an order at 12 % prints its own rate too",
    props: { variant: 'floor', order: { ...serviceOrder, gstRate: 12, taxAmount: 27 }, restaurant },
    rows: { 'CGST (': 'CGST (6%)₹13.50' },
  },
  {
    name: 'rate missing, no restaurant, no user',
    props: { order: { ...serviceOrder, table: null }, restaurant: null, user: null },
    rows: { 'CGST (': 'CGST (2.5%)₹5.63', 'BILL NO: #': 'BILL NO: #1042CASHIER: Staff', 'TABLE:': 'TABLE: N/ASTATUS: DRAFT / INVOICE' },
    contains: ['PLOVANI', SAMPLE_ADDRESS, `Tel: ${SAMPLE_PHONE}`],
    absent: ['GSTIN'],
  },
  {
    name: 'order screen reads snake_case amounts first',
    props: { order: { ...serviceOrder, total_amount: 300, final_amount: 310, tax_amount: 10 } },
    rows: { Subtotal: 'Subtotal₹300.00', 'NET AMOUNT': 'NET AMOUNT₹310.00', 'CGST (': 'CGST (2.5%)₹5.00' },
  },
  {
    name: 'no items and no amounts',
    props: { order: { id: 'e0e0e0e0-ffff', items: undefined } },
    rows: { Subtotal: 'Subtotal₹0.00', 'NET AMOUNT': 'NET AMOUNT₹0.00' },
    contains: ['Item Description'],
    absent: ['Unknown Item'],
  },
  {
    name: 'item without a name or a price',
    props: { order: { ...serviceOrder, items: [{ menuItemId: 'm9', quantity: 2 } as never] } },
    contains: ['Unknown Item'.toUpperCase(), '0.00', '₹0.00'],
  },
  {
    name: 'kitchen ticket',
    props: { order: { ...serviceOrder, isDraft: true }, isKot: true },
    rows: { 'BILL NO: #': 'BILL NO: #1042CASHIER: Asha', 'TABLE:': 'TABLE: 4STATUS: KOT' },
    contains: ['Qty', 'PANEER TIKKA', 'Bill Printed: ', 'Powered by Plovani'],
    absent: ['Price', 'Total', 'Subtotal', 'CGST', 'NET AMOUNT', '₹'],
    buttons: ['Go Back', 'Print KOT'],
  },
  {
    name: 'final bill',
    props: { order: { ...serviceOrder, status: 'COMPLETED', isFinalBill: true, tableName: '4' } },
    rows: { 'TABLE:': 'TABLE: 4STATUS: PAID / FINAL' },
    buttons: ['Close', 'Print Bill'],
  },
  {
    name: 'floor bill: selected table, creation date, own footer, camelCase amounts only',
    props: {
      variant: 'floor',
      selectedTable: { id: 't7', number: '7', status: 'OCCUPIED' },
      order: { ...serviceOrder, tableName: '4', total_amount: 300, createdAt: '2026-03-01T10:00:00.000Z' },
      restaurant: { ...restaurant, address: undefined, phone: undefined },
    },
    rows: {
      'BILL NO: #': 'BILL NO: #1042CASHIER: Asha',
      'TABLE:': 'TABLE: 7STATUS: DRAFT',
      Subtotal: 'Subtotal₹250.00',
      'DATE:': `DATE: ${new Date('2026-03-01T10:00:00.000Z').toLocaleDateString()}TIME: ${new Date('2026-03-01T10:00:00.000Z').toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit', second: '2-digit' })}`,
    },
    contains: ['Thank you! Visit Again', 'Powered by Plovani'],
    absent: ['Thanks for visiting again!', 'Bill Printed', SAMPLE_ADDRESS, SAMPLE_PHONE],
    buttons: ['Complete Order & Finalize', 'Go Back', 'Print Bill'],
  },
  {
    name: 'floor bill of an order whose createdAt is empty: dated by created_at',
    props: { variant: 'floor', selectedTable: null, order: { ...serviceOrder, createdAt: '', created_at: '2025-11-20T18:45:10.000Z' } },
    rows: {
      'DATE:': `DATE: ${new Date('2025-11-20T18:45:10.000Z').toLocaleDateString()}TIME: ${new Date('2025-11-20T18:45:10.000Z').toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit', second: '2-digit' })}`,
    },
  },
  {
    name: 'floor kitchen ticket of a completed order',
    props: { variant: 'floor', selectedTable: null, order: { ...serviceOrder, status: 'COMPLETED' }, isKot: true },
    rows: { 'KOT NO: #': 'KOT NO: #1042CASHIER: Asha', 'TABLE:': 'TABLE: 4STATUS: KITCHEN COPY' },
    absent: ['Subtotal'],
    buttons: ['Close', 'Print Bill'],
  },
];

describe('BillDocument', () => {
  it.each(cases)('$name', ({ props, rows = {}, contains = [], absent = [], buttons }) => {
    const { container } = renderBill(props);
    for (const [label, text] of Object.entries(rows)) expect(rowOf(label)).toBe(text);
    const text = container.textContent ?? '';
    for (const part of contains) expect(text).toContain(part);
    for (const part of absent) expect(text).not.toContain(part);
    if (buttons) expect(buttonLabels()).toEqual(buttons);
  });

  it('the floor telephone line falls back to "Tel: " alone', () => {
    renderBill({ variant: 'floor', selectedTable: null, order: serviceOrder, restaurant: { ...restaurant, phone: '' } } as never);
    expect(screen.getByText(/^Tel:/).textContent).toBe('Tel: ');
  });

  it('its buttons call back into the screen, and printing is window.print alone', () => {
    const print = vi.spyOn(window, 'print').mockImplementation(() => {});
    const { props } = renderBill({ order: { ...serviceOrder, isDraft: true } });
    fireEvent.click(screen.getByText('Print Bill'));
    expect(print).toHaveBeenCalledTimes(1);
    expect(props.onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByText('Go Back'));
    fireEvent.click(screen.getByText('Complete Order & Finalize'));
    expect(props.onClose).toHaveBeenCalledTimes(1);
    expect(props.onComplete).toHaveBeenCalledTimes(1);
    print.mockRestore();
  });

  it('marks the overlay and card for the print rule, the buttons never printed', () => {
    const { container } = renderBill({ order: serviceOrder });
    const wrapper = container.querySelector('.printable-bill-wrapper');
    expect(wrapper?.querySelector('.printable-bill')).not.toBeNull();
    const printOnly = screen.getByText('Powered by Plovani').closest('footer');
    expect(printOnly?.className).toMatch(/\bhidden\b.*\bprint:block\b/);
    expect(screen.getByText('Print Bill').closest('.print\\:hidden')).not.toBeNull();
  });
});
