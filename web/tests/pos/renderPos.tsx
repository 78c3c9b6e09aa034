import { act, render } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import PosPage from '../../pages/pos/PosPage';
import { drainTasks } from '../keptFixture';

/** The order screen at its route, once its first loads have settled. */
export async function renderPos(): Promise<void> {
  render(
    <MemoryRouter initialEntries={['/pos']}>
      <PosPage />
    </MemoryRouter>,
  );
  await act(drainTasks);
}
