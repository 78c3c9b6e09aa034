import { cleanup, render, screen, waitFor } from '@testing-library/react';
import { afterEach, expect, it } from 'vitest';
import type { MenuItem } from '../../lib/types';
import { MenuTable } from '../../pages/menu/MenuTable';

afterEach(cleanup);

const noop = () => {};
const items = (count: number): MenuItem[] =>
  Array.from({ length: count }, (_, i) => ({ id: `m-${i}`, name: `Dish ${i}`, price: i, isAvailable: true }));

it('draws a long menu a screenful first, then every row in order', async () => {
  const list = items(150);
  render(<MenuTable items={list} selection={[]} allSelected={false} loading={false} onToggleAll={noop} onToggle={noop} onEdit={noop} onDelete={noop} />);
  expect(screen.getAllByTestId('menu-row').length).toBeLessThan(150);
  await waitFor(() => expect(screen.getAllByTestId('menu-row')).toHaveLength(150), { timeout: 15_000 });
  const names = screen.getAllByTestId('menu-row').map((row) => row.querySelector('.font-bold')?.textContent);
  expect(names).toEqual(list.map((item) => item.name));
});
