// The menu screen and its CSV import in Chromium against the real back-office: what the
// service holds after each change, online and after an offline queue has been replayed.
import { readFile } from 'node:fs/promises';
import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { DEMO, openApp, signInAndWait } from './harness';
import { answerDialogs, queueLength, readKept, serviceSuite } from './posSteps';

interface ServiceCategory {
  id: string;
  name: string;
}
interface ServiceItem {
  id: string;
  name: string;
  price: number;
  categoryId: string;
  category: { name: string };
  image: string;
  description: string;
  isAvailable: boolean;
}

const live = serviceSuite();

const query = () => `restaurantId=${encodeURIComponent(live.service.restaurantId)}`;
const serviceCategories = () => live.service.get<ServiceCategory[]>(`/categories?${query()}`);
const serviceItems = () => live.service.get<ServiceItem[]>(`/menu-items?${query()}`);
const namesIn = async (category: string) =>
  (await serviceItems()).filter((item) => item.category.name === category).map((item) => item.name);
const countOf = (names: string[], name: string) => names.filter((n) => n === name).length;

async function openMenu(): Promise<{ page: Page; alerts: string[] }> {
  const page = await openApp(live.browser);
  const alerts = answerDialogs(page);
  await signInAndWait(page, DEMO.admin);
  await page.getByRole('link', { name: 'Menu Mgmt' }).click();
  await page.getByRole('heading', { name: 'Menu Management' }).waitFor();
  await page.getByTestId('menu-row').first().waitFor();
  return { page, alerts };
}

async function goOffline(page: Page): Promise<void> {
  await page.context().setOffline(true);
  await page.getByText('Offline Mode').waitFor();
}

/** Back online: the sync runner replays the queue by itself. */
async function syncBack(page: Page): Promise<void> {
  await page.context().setOffline(false);
  await expect.poll(() => queueLength(page), { timeout: 20_000 }).toBe(0);
  expect(await readKept(page, 'dropped')).toEqual([]);
}

const row = (page: Page, name: string) => page.getByTestId('menu-row').filter({ hasText: name });

async function chooseCsv(page: Page, name: string, content: string | Buffer): Promise<void> {
  await page.getByTestId('csv-file-input').setInputFiles({ name, mimeType: 'text/csv', buffer: Buffer.from(content) });
}

async function fillItem(page: Page, fields: { name?: string; price?: string; category?: string }): Promise<void> {
  const dialog = page.getByRole('dialog');
  if (fields.name !== undefined) await dialog.getByLabel('Item Name').fill(fields.name);
  if (fields.price !== undefined) await dialog.getByLabel('Price', { exact: true }).fill(fields.price);
  if (fields.category !== undefined) await dialog.getByRole('combobox').selectOption({ label: fields.category });
}

async function addCategory(page: Page, name: string): Promise<void> {
  await page.getByRole('button', { name: 'Add Category' }).click();
  await page.getByRole('dialog').getByLabel('Category Name').fill(name);
  await page.getByRole('button', { name: 'Create Category' }).click();
  await page.getByRole('button', { name, exact: true }).waitFor();
}

async function addItem(page: Page, name: string, price: string, category: string): Promise<void> {
  await page.getByRole('button', { name: 'Add Item' }).click();
  await fillItem(page, { name, price, category });
  await page.getByRole('button', { name: 'Create Item' }).click();
  await row(page, name).waitFor();
}

async function editItem(page: Page, name: string, price: string): Promise<void> {
  await page.getByRole('button', { name: `Edit ${name}` }).click();
  await fillItem(page, { price });
  await page.getByRole('button', { name: 'Update Item' }).click();
  await row(page, name).filter({ hasText: `₹${Number(price).toFixed(2)}` }).waitFor();
}

async function deleteItem(page: Page, name: string): Promise<void> {
  await page.getByRole('button', { name: `Delete ${name}`, exact: true }).click();
  await row(page, name).waitFor({ state: 'detached' });
}

async function deleteCategory(page: Page, name: string): Promise<void> {
  await page.getByRole('button', { name, exact: true }).hover();
  await page.getByRole('button', { name: `Delete category ${name}` }).click();
  await page.getByRole('button', { name, exact: true }).waitFor({ state: 'detached' });
}

describe('the CSV import', () => {
  test('bad files are refused and change nothing; the downloaded template, imported online, gives five items with descriptions in five categories', async () => {
    const { page, alerts } = await openMenu();
    await page.getByRole('button', { name: 'Import CSV' }).click();
    await chooseCsv(page, 'MENU.CSV', 'Name,Price\nTea,20');
    await chooseCsv(page, 'photo.csv', Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0x0d]));
    await chooseCsv(page, 'header.csv', 'Name,Price,Category\n');
    await expect.poll(() => alerts.length).toBe(3);
    expect(alerts.splice(0)).toEqual([
      'Please select a valid CSV file.',
      'This file is not a CSV text file. Save your spreadsheet as CSV (UTF-8) and try again.',
      'The CSV file has a header row but no menu items under it.',
    ]);
    await page.getByText('Drag & Drop CSV File').waitFor();

    const [download] = await Promise.all([
      page.waitForEvent('download'),
      page.getByRole('button', { name: 'Download Sample Template' }).click(),
    ]);
    expect(download.suggestedFilename()).toBe('menu_template.csv');
    const template = await readFile((await download.path())!);
    expect(template.length).toBe(428);

    await chooseCsv(page, 'menu_template.csv', template);
    await page.getByText('0.4 KB • 5 rows found').waitFor();
    await page.getByRole('button', { name: 'Import Catalog (5 Items)' }).click();
    await page.getByText('Import Completed Successfully!').waitFor();
    await page.getByText('Successfully imported 5 menu items directly into your active catalog!').waitFor();
    await page.getByRole('button', { name: 'Done & Refresh Menu' }).click();
    await row(page, 'Chocolate Brownie').waitFor();

    const items = await serviceItems();
    const imported = items.filter((item) => item.description !== '');
    expect(imported.map((item) => [item.name, item.category.name, item.price, item.image, item.isAvailable])).toEqual([
      ['Margarita Pizza', 'Pizza', 399, '🍕', true],
      ['Veg Burger', 'Burgers', 149, '🍔', true],
      ['French Fries', 'Snacks', 99, '🍟', true],
      ['Mango Shake', 'Beverages', 129, '🥭', true],
      ['Chocolate Brownie', 'Desserts', 179, '🍰', true],
    ]);
    expect(imported[0].description).toBe('Classic cheese pizza with fresh basil');
    const categories = (await serviceCategories()).map((c) => c.name);
    for (const name of ['Pizza', 'Burgers', 'Snacks', 'Beverages', 'Desserts']) expect(countOf(categories, name)).toBe(1);
    expect(alerts).toEqual([]);
    await page.context().close();
  });

  // The replay scenarios take many steps; on a loaded machine they need more than a minute.
  test('offline, a "pizza " row joins the stored Pizza category; after the sync the service holds everything once', async () => {
    if (!(await serviceCategories()).some((c) => c.name === 'Pizza')) {
      await live.service.post('/categories', { name: 'Pizza', restaurantId: live.service.restaurantId });
    }
    const pizza = (await serviceCategories()).find((c) => c.name === 'Pizza')!;
    const { page, alerts } = await openMenu();
    await goOffline(page);
    await page.getByRole('button', { name: 'Import CSV' }).click();
    await chooseCsv(
      page,
      'offline.csv',
      'Item Name,Category,Price,Available\r\nPepperoni,pizza ,Rs. 450,yes\r\nGarden Salad,Salads,180,no\r\nCaesar Salad, salads,220,\r\nLemonade,,90,\r\n',
    );
    await page.getByRole('button', { name: 'Import Catalog (4 Items)' }).click();
    await page.getByText('Offline mode: Successfully queued 4 items for synchronization!').waitFor();

    const queue = (await readKept<Array<{ type: string; payload: { name: string; categoryId?: string; price?: number } }>>(page, 'queue'))!;
    expect(queue.map((e) => `${e.type} ${e.payload.name}`)).toEqual([
      'CREATE_MENU_ITEM Pepperoni',
      'CREATE_CATEGORY Salads',
      'CREATE_MENU_ITEM Garden Salad',
      'CREATE_MENU_ITEM Caesar Salad',
      'CREATE_CATEGORY General',
      'CREATE_MENU_ITEM Lemonade',
    ]);
    expect(queue[0].payload).toMatchObject({ categoryId: pizza.id, price: 450 });
    await page.getByRole('button', { name: 'Done & Refresh Menu' }).click();
    await expect.poll(async () => (await row(page, 'Pepperoni').textContent()) ?? '').toContain('pizza');

    await syncBack(page);
    const categories = (await serviceCategories()).map((c) => c.name);
    expect([countOf(categories, 'Pizza'), countOf(categories, 'Salads'), countOf(categories, 'General')]).toEqual([1, 1, 1]);
    expect(countOf(categories, 'pizza')).toBe(0);
    expect(countOf(await namesIn('Pizza'), 'Pepperoni')).toBe(1);
    expect((await namesIn('Salads')).sort()).toEqual(['Caesar Salad', 'Garden Salad']);
    expect(await namesIn('General')).toEqual(['Lemonade']);
    const salad = (await serviceItems()).find((item) => item.name === 'Garden Salad')!;
    expect(salad.isAvailable).toBe(false);
    expect(alerts).toEqual([]);
    await page.context().close();
  }, 120_000);
});

describe('managing the menu', () => {
  test('items and categories created, edited and deleted online reach the service at once', async () => {
    const { page, alerts } = await openMenu();
    await addCategory(page, 'Soups');
    await addItem(page, 'Tomato Soup', '120', 'Soups');
    expect(await namesIn('Soups')).toEqual(['Tomato Soup']);
    await editItem(page, 'Tomato Soup', '130.5');
    expect((await serviceItems()).find((item) => item.name === 'Tomato Soup')!.price).toBe(130.5);
    await deleteItem(page, 'Tomato Soup');
    expect(await namesIn('Soups')).toEqual([]);
    await deleteCategory(page, 'Soups');
    expect((await serviceCategories()).map((c) => c.name)).not.toContain('Soups');
    expect(alerts).toEqual([]);
    await page.context().close();
  });

  test('the same changes made offline are queued, coalesced and replayed', async () => {
    await live.service.post('/categories', { name: 'Seasonal', restaurantId: live.service.restaurantId });
    const { page, alerts } = await openMenu();
    await goOffline(page);
    await addCategory(page, 'Breads');
    await addItem(page, 'Garlic Naan', '60', 'Breads');
    await editItem(page, 'Garlic Naan', '65');
    await editItem(page, 'Masala Chai', '45');
    await addItem(page, 'Short-lived', '1', 'Breads');
    await deleteItem(page, 'Short-lived');
    await deleteItem(page, 'Veg Spring Roll');
    await deleteCategory(page, 'Seasonal');
    const queue = (await readKept<Array<{ type: string }>>(page, 'queue'))!;
    expect(queue.map((e) => e.type)).toEqual(['CREATE_CATEGORY', 'CREATE_MENU_ITEM', 'UPDATE_MENU_ITEM', 'DELETE_MENU_ITEM', 'DELETE_CATEGORY']);

    await syncBack(page);
    const items = await serviceItems();
    expect(items.filter((item) => item.name === 'Garlic Naan').map((item) => [item.category.name, item.price])).toEqual([['Breads', 65]]);
    expect(items.find((item) => item.name === 'Masala Chai')!.price).toBe(45);
    expect(items.map((item) => item.name)).not.toContain('Veg Spring Roll');
    expect(items.map((item) => item.name)).not.toContain('Short-lived');
    const categories = (await serviceCategories()).map((c) => c.name);
    expect(countOf(categories, 'Breads')).toBe(1);
    expect(categories).not.toContain('Seasonal');
    expect(alerts).toEqual([]);
    await page.context().close();
  }, 120_000);

  test('bulk deletion online removes the ticked items and empties the selection', async () => {
    const { page, alerts } = await openMenu();
    await page.getByLabel('Select Paneer Tikka').check();
    await page.getByLabel('Select Butter Naan').check();
    await page.getByRole('button', { name: 'Delete Selected (2)' }).click();
    await row(page, 'Butter Naan').waitFor({ state: 'detached' });
    expect(await page.getByRole('button', { name: /^Delete Selected/ }).count()).toBe(0);
    const names = (await serviceItems()).map((item) => item.name);
    expect(names).not.toContain('Paneer Tikka');
    expect(names).not.toContain('Butter Naan');
    expect(names).toContain('Butter Chicken');
    expect(alerts).toEqual([]);
    await page.context().close();
  });
});
