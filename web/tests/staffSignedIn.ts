import { useAppStore } from '../store/appStore';

/** The store as just after a staff member of the restaurant signed in: no cart, no orders file. */
export function signInStaff(restaurantId: string): void {
  useAppStore.setState({
    user: { id: 'u-1', name: 'Asha', email: 'asha@x', role: 'STAFF', restaurantId },
    currentOrder: [],
    localOrdersPath: null,
  });
}
