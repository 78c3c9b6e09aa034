// The list of changes the service refused for good, with a person's two choices for each.
import { useCallback, useEffect, useState } from 'react';
import { createPortal } from 'react-dom';
import { formatMoney } from '../lib/money';
import { useAppStore } from '../store/appStore';
import type { KeyValueStorage } from '../lib/storage';
import { discardDropped, readDropped, sendAgain, summarizeDropped, type DroppedSummary } from './droppedEntries';
import { isNotKept, NOT_KEPT_MESSAGE, type KeptDb } from './keptStore';

const TYPE_LABEL: Record<string, string> = {
  CREATE_ORDER: 'Order',
  COMPLETE_PAYMENT: 'Payment',
  CREATE_TABLE: 'New table',
  DELETE_TABLE: 'Table removal',
  CREATE_CATEGORY: 'New category',
  DELETE_CATEGORY: 'Category removal',
  CREATE_MENU_ITEM: 'New menu item',
  UPDATE_MENU_ITEM: 'Menu item change',
  DELETE_MENU_ITEM: 'Menu item removal',
  CREATE_COUPON: 'New coupon',
  DELETE_COUPON: 'Coupon removal',
};

interface Props {
  kept: KeptDb;
  storage: KeyValueStorage;
  onChanged: () => void;
  onSendAgain: () => void;
  onClose: () => void;
}

async function act(step: () => Promise<void>): Promise<boolean> {
  try {
    await step();
    return true;
  } catch (error) {
    console.error('Failed to change the list of changes not sent:', error);
    alert(isNotKept(error) ? NOT_KEPT_MESSAGE : 'Failed to change the list of changes not sent.');
    return false;
  }
}

export function DroppedChanges({ kept, storage, onChanged, onSendAgain, onClose }: Props) {
  const restaurantId = useAppStore((s) => s.user?.restaurantId);
  const [rows, setRows] = useState<DroppedSummary[]>([]);
  const load = useCallback(async () => {
    const dropped = await readDropped(kept);
    setRows(await Promise.all(dropped.map((d) => summarizeDropped(d, kept, storage, restaurantId))));
  }, [kept, storage, restaurantId]);
  useEffect(() => {
    load().catch((error: unknown) => console.error('Failed to read the changes not sent:', error));
  }, [load]);
  // On the page's body, as every dialog: drawn inside the header, whose backdrop blur makes it the
  // box `fixed` is measured against, the list would lie partly above the window.
  return createPortal(
    <div
      className="fixed inset-0 z-50 flex overflow-y-auto bg-black/50 p-4 backdrop-blur-sm"
      data-overlay=""
      role="dialog"
      aria-label="Changes not sent"
    >
      <div className="m-auto flex max-h-full w-full max-w-3xl flex-col rounded-3xl bg-white p-6 shadow-2xl">
        <h2 className="text-lg font-bold">Changes not sent</h2>
        <p className="mb-4 text-sm text-gray-500">The server refused these changes. Send one again once the cause is fixed, or discard it.</p>
        <div className="min-h-0 flex-1 overflow-y-auto">
          {rows.length === 0 ? (
            <p className="text-sm text-gray-500">Nothing is waiting.</p>
          ) : (
            <table className="w-full text-left text-sm">
              <thead>
                <tr className="text-xs uppercase text-gray-500">
                  <th className="py-2 pr-3">Change</th>
                  <th className="pr-3">Table</th>
                  <th className="pr-3">Lines</th>
                  <th className="pr-3">Amount</th>
                  <th className="pr-3">Server said</th>
                  <th />
                </tr>
              </thead>
              <tbody>
                {rows.map((row) => (
                  <tr key={row.id} className="border-t align-top">
                    <td className="py-2 pr-3 font-medium">{TYPE_LABEL[row.type] ?? row.type}</td>
                    <td className="pr-3">{row.table || '—'}</td>
                    <td className="max-w-xs pr-3 break-words">{row.lines || '—'}</td>
                    <td className="pr-4 whitespace-nowrap">{row.amount === null ? '—' : formatMoney(row.amount)}</td>
                    <td className="max-w-xs pr-3 break-words text-red-700">{row.message || '—'}</td>
                    <td className="whitespace-nowrap text-right">
                      <button
                        type="button"
                        className="btn mr-2 min-h-9 bg-primary px-3 text-white"
                        onClick={() =>
                          void act(() => sendAgain(row.id, kept, window)).then((done) => {
                            void load();
                            onChanged();
                            if (done) onSendAgain();
                          })
                        }
                      >
                        Send again
                      </button>
                      <button
                        type="button"
                        className="btn min-h-9 border border-red-300 px-3 text-red-700"
                        onClick={() => {
                          if (!confirm('Discard this change? It will never reach the server.')) return;
                          void act(() => discardDropped(row.id, kept)).then(() => {
                            void load();
                            onChanged();
                          });
                        }}
                      >
                        Discard
                      </button>
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </div>
        <div className="mt-4 shrink-0 text-right">
          <button type="button" className="btn min-h-10 border px-4" onClick={onClose}>
            Close
          </button>
        </div>
      </div>
    </div>,
    document.body,
  );
}
