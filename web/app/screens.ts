// Each screen's module, fetched when its route is first shown.
export const loadScreen = {
  dashboard: () => import('../pages/dashboard/DashboardPage'),
  pos: () => import('../pages/pos/PosPage'),
  tables: () => import('../pages/tables/TablesPage'),
  menu: () => import('../pages/menu/MenuPage'),
  coupons: () => import('../pages/coupons/CouponsPage'),
  analytics: () => import('../pages/analytics/AnalyticsPage'),
  settings: () => import('../pages/settings/SettingsPage'),
  network: () => import('../pages/network/NetworkDashboardPage'),
  explorer: () => import('../pages/explorer/RestaurantExplorerPage'),
};

/**
 * Fetches every screen once the shell is up: a screen first opened after the connection is
 * lost must not need the network to load. A fetch that fails now is made again by the route.
 */
export function prefetchScreens(): void {
  for (const load of Object.values(loadScreen)) load().catch(() => undefined);
}
