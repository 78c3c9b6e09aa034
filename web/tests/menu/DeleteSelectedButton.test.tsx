// The bulk deletion's button says the service's bound before the press instead of failing after it.
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import { DeleteSelectedButton } from '../../pages/menu/DeleteSelectedButton';

afterEach(cleanup);

it.each<[number, boolean]>([
  [1, false],
  [5000, false],
  [5001, true],
  [5007, true],
])('%i selected: over the bound %s', (count, over) => {
  const onDelete = vi.fn();
  render(<DeleteSelectedButton count={count} onDelete={onDelete} />);
  const button = screen.getByRole<HTMLButtonElement>('button', { name: `Delete Selected (${count})` });
  expect(button.disabled).toBe(over);
  expect(screen.queryByTestId('delete-limit')?.textContent ?? null).toBe(
    over ? 'At most 5000 items can be deleted at once; select fewer.' : null,
  );
  fireEvent.click(button);
  expect(onDelete).toHaveBeenCalledTimes(over ? 0 : 1);
});
