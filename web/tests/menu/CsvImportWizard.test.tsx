// The import wizard as the menu screen mounts it: file acceptance, the views, both imports.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { menuApi } from '../../api';
import { CSV_MESSAGES } from '../../lib/csvFile';
import type { Category, SyncQueueEntry } from '../../lib/types';
import CsvImportWizard from '../../pages/menu/CsvImportWizard';
import { recordAlerts } from '../recordAlerts';
import { drainTasks, storedQueue } from '../keptFixture';
import { browserKeptDb } from '../../sync/keptStore';

const R = 'rest-1';
const read = <T,>(key: string): T => JSON.parse(localStorage.getItem(key) ?? 'null') as T;
const queue = (): Promise<SyncQueueEntry[]> => storedQueue(browserKeptDb());

let online: boolean;
let alerts: string[];
let loads: number;

function Host() {
  const [open, setOpen] = useState(true);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        Open
      </button>
      <CsvImportWizard open={open} restaurantId={R} loadMenu={() => (loads += 1)} onClose={() => setOpen(false)} />
    </>
  );
}

/** A file whose reading finishes when the test says so. */
function slowFile(name: string, text: string) {
  const file = new File([text], name, { type: 'text/csv' });
  let finish: () => void = () => {};
  const done = new Promise<void>((resolve) => (finish = resolve));
  Object.defineProperty(file, 'arrayBuffer', {
    value: async () => {
      await done;
      return new TextEncoder().encode(text).buffer;
    },
  });
  return { file, finish };
}

beforeEach(() => {
  online = false;
  vi.spyOn(navigator, 'onLine', 'get').mockImplementation(() => online);
  vi.spyOn(console, 'error').mockImplementation(() => {});
  alerts = recordAlerts();
  loads = 0;
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const click = async (element: HTMLElement) => {
  await act(async () => {
    fireEvent.click(element);
    await drainTasks();
  });
};
const button = (name: string | RegExp) => screen.getByRole('button', { name });
async function choose(file: File) {
  await act(async () => {
    fireEvent.change(screen.getByTestId('csv-file-input'), { target: { files: [file] } });
  });
}
const csv = (name: string, text: string) => new File([text], name, { type: 'text/csv' });
const MENU = 'Dish,Cost,Type,Details\nMargherita,Rs. 250,pizza ,Thin crust\nFries,99,Snacks,\nChips,49,snacks,\n,10,Snacks,\n';

describe('choosing a file', () => {
  it('maps the columns, counts the rows and previews them', async () => {
    render(<Host />);
    await choose(csv('menu.csv', MENU));
    expect(screen.getByText(`${(MENU.length / 1024).toFixed(1)} KB • 4 rows found`)).toBeTruthy();
    expect(screen.getByLabelText<HTMLSelectElement>('Item Title / Name *').value).toBe('Dish');
    expect(screen.getByLabelText<HTMLSelectElement>('Price *').value).toBe('Cost');
    expect(screen.getByLabelText<HTMLSelectElement>('Category *').value).toBe('Type');
    expect(screen.getByLabelText<HTMLSelectElement>('Description (Optional)').value).toBe('Details');
    const preview = screen.getAllByTestId('preview-row').map((row) => row.textContent);
    expect(preview).toEqual([
      'MargheritaThin crustpizza₹250.00Available',
      'FriesSnacks₹99.00Available',
      'Chipssnacks₹49.00Available',
      'Missing TitleSnacks₹10.00Available',
    ]);
    expect(button('Import Catalog (3 Items)')).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Category *'), { target: { value: '' } });
    expect(button('Import Catalog (3 Items)').hasAttribute('disabled')).toBe(true);
  });

  it.each<[string, File, string]>([
    ['a name not ending in .csv', csv('MENU.CSV', MENU), CSV_MESSAGES.notCsv],
    ['an empty file', csv('menu.csv', ''), CSV_MESSAGES.empty],
    ['a header without data', csv('menu.csv', 'Name,Price,Category\n'), CSV_MESSAGES.noData],
    ['a binary file', new File([new Uint8Array([0x50, 0x4b, 3, 4, 0, 0])], 'menu.csv'), CSV_MESSAGES.notText],
  ])('%s gets its message and leaves the upload view', async (_, file, message) => {
    render(<Host />);
    await choose(file);
    expect(alerts).toEqual([message]);
    expect(screen.getByText('Drag & Drop CSV File')).toBeTruthy();
  });

  it('a file over 5MB is refused before it is read', async () => {
    render(<Host />);
    const big = csv('big.csv', 'x');
    Object.defineProperty(big, 'size', { value: 5 * 1024 * 1024 + 1 });
    const readSpy = vi.spyOn(big, 'arrayBuffer');
    await choose(big);
    expect(alerts).toEqual([CSV_MESSAGES.tooLarge]);
    expect(readSpy).not.toHaveBeenCalled();
  });

  it('a reading that ends after another file was chosen is dropped', async () => {
    render(<Host />);
    const first = slowFile('first.csv', 'Name,Price,Category\nOld,1,A\n');
    await choose(first.file);
    expect(screen.getByText('first.csv')).toBeTruthy();
    await click(button('Change File'));
    await choose(csv('second.csv', 'Item,Rate,Group\nNew,2,B\nNewer,3,B\n'));
    await act(async () => {
      first.finish();
      await drainTasks();
    });
    expect(screen.getByText('second.csv')).toBeTruthy();
    expect(screen.getByLabelText<HTMLSelectElement>('Item Title / Name *').value).toBe('Item');
    expect(screen.getAllByTestId('preview-row').map((row) => row.querySelector('.font-bold')?.textContent)).toEqual(['New', 'Newer']);
  });
});

describe('importing', () => {
  it('offline: matches the stored category, creates the new ones, queues in row order with one event', async () => {
    const stored: Category[] = [{ id: 'c-pizza', name: 'Pizza' }];
    localStorage.setItem(`pos_categories_${R}`, JSON.stringify(stored));
    let events = 0;
    const count = () => void (events += 1);
    window.addEventListener('offline-order-queued', count);
    render(<Host />);
    await choose(csv('menu.csv', MENU));
    await click(button('Import Catalog (3 Items)'));
    window.removeEventListener('offline-order-queued', count);
    expect(screen.getByText('Import Completed Successfully!')).toBeTruthy();
    expect(screen.getByText('Offline mode: Successfully queued 3 items for synchronization!')).toBeTruthy();
    expect((await queue()).map((e) => `${e.type} ${e.payload.name}`)).toEqual([
      'CREATE_MENU_ITEM Margherita',
      'CREATE_CATEGORY Snacks',
      'CREATE_MENU_ITEM Fries',
      'CREATE_MENU_ITEM Chips',
    ]);
    expect((await queue())[0].payload.categoryId).toBe('c-pizza');
    expect((await queue())[0].payload.price).toBe(250);
    expect(events).toBe(1);
    expect(loads).toBe(1);
    expect(read<Category[]>(`pos_categories_${R}`).map((c) => c.name)).toEqual(['Pizza', 'Snacks']);
    await click(button('Done & Refresh Menu'));
    await click(button('Open'));
    expect(screen.getByText('Drag & Drop CSV File')).toBeTruthy();
  });

  it('online: one bulk call with every valid row; closed while it runs, the next opening shows its result', async () => {
    online = true;
    let finish: () => void = () => {};
    const bulk = vi.spyOn(menuApi, 'bulkCreate').mockImplementation(
      () => new Promise((resolve) => (finish = () => resolve({ data: { count: 3 } } as never))) as never,
    );
    render(<Host />);
    await choose(csv('menu.csv', MENU));
    await click(button('Import Catalog (3 Items)'));
    expect(screen.getByText('50% Completed')).toBeTruthy();
    expect(bulk).toHaveBeenCalledWith(
      [
        { name: 'Margherita', price: 250, category: 'pizza', image: '🍕', description: 'Thin crust', isAvailable: true, row: 2 },
        { name: 'Fries', price: 99, category: 'Snacks', image: '🍕', description: '', isAvailable: true, row: 3 },
        { name: 'Chips', price: 49, category: 'snacks', image: '🍕', description: '', isAvailable: true, row: 4 },
      ],
      R,
    );
    await click(button('Close'));
    expect(screen.queryByRole('dialog')).toBeNull();
    await act(async () => {
      finish();
      await drainTasks();
    });
    expect(loads).toBe(1);
    await click(button('Open'));
    expect(screen.getByText('Successfully imported 3 menu items directly into your active catalog!')).toBeTruthy();
    expect((await queue())).toEqual([]);
  });

  it('a refused bulk call shows the service message and queues nothing', async () => {
    online = true;
    const { AxiosError } = await import('axios');
    const refusal = new AxiosError('refused', 'ERR_BAD_REQUEST', undefined, undefined, {
      status: 400, statusText: 'Bad Request', headers: {}, config: {} as never, data: { message: 'Row 2: price must not be negative' },
    });
    vi.spyOn(menuApi, 'bulkCreate').mockRejectedValue(refusal);
    render(<Host />);
    await choose(csv('menu.csv', MENU));
    await click(button('Import Catalog (3 Items)'));
    expect(screen.getByText('Import Failed')).toBeTruthy();
    expect(screen.getByText('Row 2: price must not be negative')).toBeTruthy();
    expect(loads).toBe(0);
  });

  it.each([true, false])('online %s: rows the service would refuse are named by sheet row and nothing is sent or queued', async (isOnline) => {
    online = isOnline;
    const bulk = vi.spyOn(menuApi, 'bulkCreate');
    render(<Host />);
    const long = 'x'.repeat(201);
    await choose(csv('menu.csv', `Name,Price,Category,Image\nTea,20,Drinks,☕\n\n"Soup\nof the day",90,Soups,\n${long},10,Misc,\nPic,5,Misc,${'p'.repeat(2049)}\n`));
    const problems = screen.getByTestId('import-problems');
    expect([...problems.querySelectorAll('li')].map((li) => li.textContent)).toEqual([
      'Row 4: the item name holds a line break or another control character',
      'Row 5: the item name is longer than 200 characters (201)',
      'Row 6: the image is longer than 2048 characters (2049)',
    ]);
    const importButton = button('Import Catalog (4 Items)') as HTMLButtonElement;
    expect(importButton.disabled).toBe(true);
    await click(importButton);
    expect(bulk).not.toHaveBeenCalled();
    expect(await queue()).toEqual([]);
    // Leaving the image column out mends the last row; the others stay refused.
    await act(async () => void fireEvent.change(screen.getByLabelText('Image / Emoji (Optional)'), { target: { value: '' } }));
    expect(screen.getByTestId('import-problems').querySelectorAll('li')).toHaveLength(2);
  });

  it('a file over the service bound says the limit before the press and sends nothing', async () => {
    online = true;
    const bulk = vi.spyOn(menuApi, 'bulkCreate');
    render(<Host />);
    const rows = Array.from({ length: 5001 }, (_, i) => `Dish ${i},10,Food`).join('\n');
    await choose(csv('menu.csv', `Name,Price,Category\n${rows}`));
    expect(screen.getByTestId('import-problems').textContent).toContain(
      'This file holds 5001 menu items; one import takes at most 5000. Split it into files of at most 5000 rows and import each of them.',
    );
    expect((button('Import Catalog (5001 Items)') as HTMLButtonElement).disabled).toBe(true);
    expect(bulk).not.toHaveBeenCalled();
  });
});
