// Steps on the floor screen shared by the browser tests.
import type { Page } from 'playwright-core';
import { readStorage } from './posSteps';

/** Goes to the floor screen through the sidebar and waits for its heading. */
export async function openFloor(page: Page): Promise<void> {
  const picker = page.getByRole('heading', { name: 'Select a Table' });
  if (await picker.isVisible()) await page.getByRole('button', { name: 'Close' }).click();
  await page.getByRole('link', { name: 'Table Mgmt' }).click();
  await page.getByRole('heading', { name: 'Floor Management' }).waitFor();
}

export function floorCard(page: Page, number: string) {
  return page.getByTestId(`floor-table-${number}`);
}

/** Adds a table through the new-table dialog; the dialog closes once the screen has taken it. */
export async function addTableOnFloor(page: Page, label: string, capacity = 4): Promise<void> {
  await page.getByRole('button', { name: 'Add Table' }).click();
  const dialog = page.getByRole('dialog', { name: 'New Table' });
  await dialog.getByLabel('Table Number / Label').fill(label);
  await dialog.getByLabel('Seating Capacity').fill(String(capacity));
  await dialog.getByRole('button', { name: 'Add Table' }).click();
  await dialog.waitFor({ state: 'detached' });
}

/** Deletes a table with its card's control (shown while the pointer is over the card). */
export async function deleteTableOnFloor(page: Page, number: string): Promise<void> {
  await floorCard(page, number).hover();
  await page.getByRole('button', { name: `Delete table ${number}` }).click();
}

/** The id the floor's copy of the tables holds for a label. */
export async function copiedTableId(page: Page, number: string): Promise<string> {
  const user = (await readStorage<{ state: { user: { restaurantId: string } } }>(page, 'pos-storage'))!.state.user;
  const tables = (await readStorage<Array<{ id: string; number: string }>>(page, `pos_tables_${user.restaurantId}`)) ?? [];
  const table = tables.find((t) => t.number === number);
  if (!table) throw new Error(`no table ${number} in the tables copy`);
  return table.id;
}
