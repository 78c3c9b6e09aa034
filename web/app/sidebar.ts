import {
  ChartColumn,
  LayoutDashboard,
  LayoutGrid,
  Menu,
  Settings,
  Shield,
  Table,
  Ticket,
  Utensils,
  type LucideIcon,
} from 'lucide-react';
import type { Role } from '../lib/types';

export interface SidebarEntry {
  label: string;
  route: string;
  roles: Role[];
  icon: LucideIcon;
}

export const SIDEBAR: SidebarEntry[] = [
  { label: 'Dashboard', route: '/', roles: ['ADMIN'], icon: LayoutDashboard },
  { label: 'POS Order', route: '/pos', roles: ['ADMIN', 'STAFF'], icon: Utensils },
  { label: 'Table Mgmt', route: '/tables', roles: ['ADMIN', 'STAFF'], icon: Table },
  { label: 'Menu Mgmt', route: '/menu', roles: ['ADMIN'], icon: Menu },
  { label: 'Coupons', route: '/coupons', roles: ['ADMIN'], icon: Ticket },
  { label: 'Analytics', route: '/analytics', roles: ['ADMIN'], icon: ChartColumn },
  { label: 'Dashboard', route: '/super-admin-dashboard', roles: ['SUPER_ADMIN'], icon: LayoutGrid },
  { label: 'Restaurants', route: '/super-admin', roles: ['SUPER_ADMIN'], icon: Shield },
  { label: 'Settings', route: '/settings', roles: ['ADMIN', 'STAFF', 'SUPER_ADMIN'], icon: Settings },
];

/** The entries a user of this role sees for this search text, in table order. */
export function visibleEntries(role: string | undefined | null, search: string): SidebarEntry[] {
  const asRole = (role || 'STAFF') as Role;
  const needle = search.toLowerCase();
  return SIDEBAR.filter((e) => e.roles.includes(asRole) && e.label.toLowerCase().includes(needle));
}
