import { lazy } from 'react';
import { HashRouter, Navigate, Route, Routes } from 'react-router';
import LoginPage from '../pages/login/LoginPage';
import AppLayout from './AppLayout';
import RoleGuard from './RoleGuard';

// The sign-in page and the shell come with the first script; each screen, and the chart
// library with the two that draw charts, is fetched and evaluated when its route is first shown.
const DashboardPage = lazy(() => import('../pages/dashboard/DashboardPage'));
const PosPage = lazy(() => import('../pages/pos/PosPage'));
const TablesPage = lazy(() => import('../pages/tables/TablesPage'));
const MenuPage = lazy(() => import('../pages/menu/MenuPage'));
const CouponsPage = lazy(() => import('../pages/coupons/CouponsPage'));
const AnalyticsPage = lazy(() => import('../pages/analytics/AnalyticsPage'));
const SettingsPage = lazy(() => import('../pages/settings/SettingsPage'));
const NetworkDashboardPage = lazy(() => import('../pages/network/NetworkDashboardPage'));
const RestaurantExplorerPage = lazy(() => import('../pages/explorer/RestaurantExplorerPage'));

export function AppRoutes() {
  return (
    <Routes>
      <Route path="/login" element={<LoginPage />} />
      <Route path="/" element={<RoleGuard><AppLayout /></RoleGuard>}>
        <Route index element={<RoleGuard roles={['ADMIN']}><DashboardPage /></RoleGuard>} />
        <Route path="pos" element={<RoleGuard roles={['ADMIN', 'STAFF']}><PosPage /></RoleGuard>} />
        <Route path="tables" element={<RoleGuard roles={['ADMIN', 'STAFF']}><TablesPage /></RoleGuard>} />
        <Route path="menu" element={<RoleGuard roles={['ADMIN']}><MenuPage /></RoleGuard>} />
        <Route path="coupons" element={<RoleGuard roles={['ADMIN']}><CouponsPage /></RoleGuard>} />
        <Route path="analytics" element={<RoleGuard roles={['ADMIN']}><AnalyticsPage /></RoleGuard>} />
        <Route path="settings" element={<RoleGuard><SettingsPage /></RoleGuard>} />
        <Route path="super-admin-dashboard" element={<RoleGuard roles={['SUPER_ADMIN']}><NetworkDashboardPage /></RoleGuard>} />
        <Route path="super-admin" element={<RoleGuard roles={['SUPER_ADMIN']}><RestaurantExplorerPage /></RoleGuard>} />
      </Route>
      <Route path="*" element={<Navigate to="/" replace />} />
    </Routes>
  );
}

export default function App() {
  return (
    <HashRouter>
      <AppRoutes />
    </HashRouter>
  );
}
