import type { Role } from '../lib/types';

/** Where a signed-in user of the given role starts. */
export function homeRouteOf(role: Role | string | undefined | null): string {
  if (role === 'SUPER_ADMIN') return '/super-admin-dashboard';
  if (role === 'STAFF') return '/pos';
  return '/';
}
